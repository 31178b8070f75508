#pragma once
// The cryptography of the signed envelope that carries the update control
// file (Worker::DownloadAndDecrypt fetches and caches it). Stateless and
// callable from any thread; nothing here throws apart from std::bad_alloc.
//
// The verifying key is the RSA public key compiled in from the PEM file that
// the CMake cache variable KORVID_UPDATE_PUBLIC_KEY names, unless the
// environment variable KORVID_UPDATE_KEY names a PEM public key file: that
// file then replaces it. A file that cannot be read or is not a 2048-bit RSA
// public key is never replaced by the compiled-in key: every envelope fails
// with a message naming the file.
#include <openssl/types.h>

#include <cstdint>
#include <string>

#include "vek/base/vek_buf.h"

// The verifying key, or null with the reason in error (which names the
// KORVID_UPDATE_KEY file when that failed). The caller frees it with
// EVP_PKEY_free.
EVP_PKEY* make_pub_key(std::string& error);
EVP_PKEY* make_pub_key();

// Verifies and opens the three members of an envelope into payload. On
// failure payload is left empty and error holds one of "Key decryption
// failed.", "Memory allocation failed.", "Version header mismatch.",
// "Memory Allocation failed.", "Decompression failed.", "Signature
// verification failed." or the message of make_pub_key.
bool decrypt_buf(const uint8_t* key, uint32_t key_length, const uint8_t* body, uint32_t body_length,
                 const uint8_t* signature, uint32_t signature_length, vek_buf& payload, std::string& error);

// Blowfish CFB64 decryption of length bytes with the 16-byte key and the
// envelope's fixed vector, from feedback position 0. out may equal in.
void decrypt_data(const uint8_t* key, uint8_t* out, const uint8_t* in, uint32_t length);

// The RSA public-key operation with PKCS #1 v1.5 type 1 padding on one block
// as long as the modulus; true when it yields exactly 16 bytes, written to
// out (16 bytes of room).
bool decrypt_key(EVP_PKEY* rsa, const uint8_t* in, uint32_t in_length, uint8_t* out);
