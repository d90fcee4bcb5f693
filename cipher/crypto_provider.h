// The provider layer: the handful of cryptographic-service calls the cipher
// layer needs, one function per service step. Each backend (OpenSSL on
// Linux, the CryptoAPI on Windows) implements every function here; tests
// link a scripted fake instead. All calls return true on success, like a
// non-zero BOOL.
#pragma once

#include <cstdint>

namespace provider {

// Opaque handles; 0 means "not held".
using ContextHandle = std::uintptr_t;
using HashHandle = std::uintptr_t;
using KeyHandle = std::uintptr_t;

// Flag values are the CryptoAPI's so a backend can pass them straight on.
constexpr std::uint32_t kAcquireDefault = 0;
constexpr std::uint32_t kAcquireNewKeySet = 8;  // CRYPT_NEWKEYSET

// Key parameters that setKeyParam understands, with their CryptoAPI numbers.
enum class KeyParam : std::uint32_t {
  iv = 1,       // KP_IV: data points to 16 bytes
  padding = 3,  // KP_PADDING: data points to a native std::uint32_t
  mode = 4,     // KP_MODE: data points to a native std::uint32_t
};
constexpr std::uint32_t kModeCbc = 1;       // CRYPT_MODE_CBC
constexpr std::uint32_t kPaddingPkcs5 = 1;  // PKCS5_PADDING

// The length of the padded ciphertext of `dataLength` bytes: the next whole
// 16-byte block above it. Counted in 64 bits, as for the largest lengths it
// does not fit in 32 (0xfffffff0 bytes give 2^32).
constexpr std::uint64_t paddedLength(std::uint32_t dataLength) {
  return (std::uint64_t{dataLength} / 16 + 1) * 16;
}

// The one test of whether an encryption result fits in its buffer.
constexpr bool paddedFits(std::uint32_t dataLength, std::uint32_t bufferLength) {
  return paddedLength(dataLength) <= bufferLength;
}

// Opens a context that can hash with SHA-256 and run AES-128 on the
// default key container.
bool acquireContext(ContextHandle& context, std::uint32_t flags);
bool releaseContext(ContextHandle context);

bool createSha256Hash(ContextHandle context, HashHandle& hash);
bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length);
// With buffer == nullptr only reports the digest length in `length`.
// Otherwise `length` is the buffer size on entry and the digest length on
// return.
bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t& length);
bool destroyHash(HashHandle hash);

// Imports a plain-text key blob (see key_blob.h).
bool importKey(ContextHandle context, const std::uint8_t* blob, std::uint32_t blobLength,
               KeyHandle& key);
bool setKeyParam(KeyHandle key, KeyParam param, const std::uint8_t* data);
// In place: `dataLength` bytes of `data` in, the result out. Encryption
// fails when the result would not fit in `bufferLength` bytes (paddedFits).
// Every length of the 32-bit interface that fits is accepted.
bool encrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength,
             std::uint32_t bufferLength);
bool decrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength);
bool destroyKey(KeyHandle key);

}  // namespace provider
