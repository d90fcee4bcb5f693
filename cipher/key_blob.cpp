/*
 * Builds and parses the 28-byte key blob one byte at a time, so the layout depends on neither the
 * machine's byte order nor struct padding.
 */
#include "cipher/key_blob.h"

#include "cipher/aes_cipher.h"

#include <cstddef>
#include <cstdint>

namespace {

// Lowest byte first: kAlgAes128, 0x0000660e, is stored as 0e 66 00 00.
void putLe32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint32_t getLe32(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | in[i];
  }
  return value;
}

}  // namespace

KeyBlob buildKeyBlob(const AesKey& key) {
  KeyBlob blob{};
  blob[0] = kPlainTextKeyBlob;
  blob[1] = kCurBlobVersion;
  // blob[2..3]: reserved, 0
  putLe32(&blob[4], kAlgAes128);
  putLe32(&blob[8], static_cast<std::uint32_t>(kAesKeySize));
  for (std::size_t i = 0; i < kAesKeySize; ++i) {
    blob[12 + i] = key[i];
  }
  return blob;
}

bool parseKeyBlob(const std::uint8_t* blob, std::uint32_t length, AesKey& key) {
  // The length is tested before any byte is read, and `key` is written only after every field
  // matches.
  if (blob == nullptr || length != kKeyBlobSize) {
    return false;
  }
  if (blob[0] != kPlainTextKeyBlob || blob[1] != kCurBlobVersion || blob[2] != 0 || blob[3] != 0 ||
      getLe32(&blob[4]) != kAlgAes128 || getLe32(&blob[8]) != kAesKeySize) {
    return false;
  }
  for (std::size_t i = 0; i < kAesKeySize; ++i) {
    key[i] = blob[12 + i];
  }
  return true;
}
