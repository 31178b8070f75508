#pragma once
// Fixed facts of the signed envelope that the program and the publisher tool
// (tools/publish) must agree on. Changing any of them makes every envelope
// already published unreadable.
#include <cstddef>
#include <cstdint>

namespace envelope_format {

// Initialisation vector of the Blowfish CFB64 body, the same for every
// envelope (the key is fresh per envelope, so a fixed vector is safe).
// ASCII "KorvidIV".
inline constexpr uint8_t kIv[8] = {0x4b, 0x6f, 0x72, 0x76, 0x69, 0x64, 0x49, 0x56};

// Size of the Blowfish key wrapped in the ".key" member.
inline constexpr size_t kBlowfishKeyLength = 16;

// First byte of the decrypted body.
inline constexpr uint8_t kBodyVersion = 1;
// Version byte and big-endian payload length precede the zlib stream.
inline constexpr size_t kBodyHeaderLength = 5;

// The body's declared payload length is read before the signature can be
// checked, and anyone holding the public key can make a body: a control file
// is a few kilobytes, so anything above this is refused unread.
inline constexpr uint32_t kMaxPayloadLength = 16u * 1024 * 1024;

// Envelopes are signed with 2048-bit RSA keys: both RSA members are 256 bytes.
inline constexpr int kKeyBits = 2048;

// The largest envelope file a download may bring: the body of the largest
// payload above, compressed as badly as zlib ever does (its compressBound),
// the two RSA members, and room for the zip archive's own headers.
inline constexpr uint64_t kMaxCompressedPayload = uint64_t{kMaxPayloadLength} + (kMaxPayloadLength >> 12) +
                                                  (kMaxPayloadLength >> 14) + (kMaxPayloadLength >> 25) + 13;
// The largest body member: the header and that compressed payload. A body
// is decrypted whole before anything in it can be checked, so a larger one
// (from a cached file, which no download bound covers) is refused unread.
inline constexpr uint64_t kMaxBodyLength = kBodyHeaderLength + kMaxCompressedPayload;
inline constexpr uint64_t kMaxEnvelopeBytes = kMaxBodyLength + 2 * (kKeyBits / 8) + 64 * 1024;

// DER DigestInfo naming SHA-1 (1.3.14.3.2.26, NULL parameters) around a
// 64-byte digest: the signature holds this prefix and the SHA-512 digest of
// the payload. The identifier is SHA-1's although the digest is SHA-512; the
// lengths in the prefix (0x4d, 0x40) are those of the 64-byte digest.
inline constexpr uint8_t kDigestInfoPrefix[15] = {0x30, 0x4d, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                                  0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x40};
inline constexpr size_t kDigestLength = 64;

// Member names are the control file's name with these endings.
inline constexpr char kKeySuffix[] = ".key";
inline constexpr char kBodySuffix[] = ".bf";
inline constexpr char kSignatureSuffix[] = ".sig";
// Envelope URL and file name: the payload's with this ending.
inline constexpr char kEnvelopeSuffix[] = ".pk3";

}  // namespace envelope_format
