#pragma once
// Little- and big-endian integer access on raw bytes (no alignment needed),
// hexadecimal text and the MD5 digest.
//
// Threading: stateless, callable from any thread. Errors: nothing throws
// (apart from std::bad_alloc); hex2bin reports bad input by its result.
#include <cstddef>
#include <cstdint>
#include <string>

class vek_buf;

namespace vekm {

void write_lile32(void* dest, uint32_t value);
void write_lile64(void* dest, uint64_t value);
uint32_t read_lile32(const void* src);
uint64_t read_lile64(const void* src);

// 4 or 8 bytes, most significant first.
std::string uint2bige32(uint32_t value);
std::string uint2bige64(uint64_t value);
uint32_t bige2uint32(const void* src);
uint64_t bige2uint64(const void* src);

// Two lower-case digits per byte, high nibble first.
std::string bin2hex(const void* bytes, size_t length);
// Each group of 8 characters is read with numstr::ToUint32 base 16 and
// appended as 4 bytes, most significant first. False, with an empty result,
// when the length is not a multiple of 8. Characters are not validated.
bool hex2bin(const std::string& hex, std::string& out);
bool hex2bin(const std::string& hex, vek_buf& out);

// MD5 (RFC 1321) as 32 lower-case hexadecimal digits; "" only if the crypto
// library cannot provide MD5 (a FIPS-only configuration).
std::string compute_md5(const void* bytes, size_t length);

}  // namespace vekm
