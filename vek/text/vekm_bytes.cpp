/*
 * Moves integers to and from bytes by shifting, so the result does not depend on the byte order of
 * the machine. Four templates hold the loops, and the exported 32- and 64-bit functions only pick
 * the type. Reading hex builds on them: each group of eight characters becomes a number through
 * numstr::ToUint32 and then four bytes through uint2bige32.
 */
#include "vek/text/vekm_bytes.h"

#include "vek/text/numstr.h"
#include "vek/base/vek_buf.h"

namespace vekm {
namespace {

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// The lowest byte goes first: 0x11223344 is stored as 44 33 22 11.
template <typename T>
void WriteLittle(void* dest, T value) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename T>
T ReadLittle(const void* src) {
    T value = 0;
    // Starts at the last byte, the most significant one, and shifts it up as the lower ones
    // follow.
    for (size_t i = sizeof(T); i > 0; --i) value = static_cast<T>((value << 8) | Bytes(src)[i - 1]);
    return value;
}

template <typename T>
std::string ToBig(T value) {
    std::string out(sizeof(T), '\0');
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[sizeof(T) - 1 - i] = static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
    }
    return out;
}

template <typename T>
T ReadBig(const void* src) {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | Bytes(src)[i]);
    return value;
}

}  // namespace

void write_lile32(void* dest, uint32_t value) { WriteLittle(dest, value); }
void write_lile64(void* dest, uint64_t value) { WriteLittle(dest, value); }
uint32_t read_lile32(const void* src) { return ReadLittle<uint32_t>(src); }
uint64_t read_lile64(const void* src) { return ReadLittle<uint64_t>(src); }

std::string uint2bige32(uint32_t value) { return ToBig(value); }
std::string uint2bige64(uint64_t value) { return ToBig(value); }
uint32_t bige2uint32(const void* src) { return ReadBig<uint32_t>(src); }
uint64_t bige2uint64(const void* src) { return ReadBig<uint64_t>(src); }

std::string bin2hex(const void* bytes, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = Bytes(bytes)[i];
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

bool hex2bin(const std::string& hex, std::string& out) {
    // Cleared before the length check, so a refused input does not leave old bytes behind.
    out.clear();
    if (hex.size() % 8 != 0) return false;
    out.reserve(hex.size() / 2);
    for (size_t pos = 0; pos < hex.size(); pos += 8) {
        // Each group adds exactly four bytes whatever it holds: "0000002A" adds 00 00 00 2A, and a
        // group without a hex digit reads as 0 and adds four zero bytes.
        out += uint2bige32(numstr::ToUint32(hex.substr(pos, 8).c_str(), 16));
    }
    return true;
}

bool hex2bin(const std::string& hex, vek_buf& out) {
    std::string bytes;
    const bool ok = hex2bin(hex, bytes);
    // Also runs on failure, when bytes is empty.
    out = bytes;
    return ok;
}

}  // namespace vekm
