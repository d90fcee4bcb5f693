// Published answers the known-answer checks compare against: what any
// correct SHA-256 and AES-128 give for these inputs.
#pragma once

#include "cipher/aes_cipher.h"

#include <array>
#include <cstdint>

namespace published {

constexpr std::uint32_t kBlockSize = 16;
using Block = std::array<std::uint8_t, kBlockSize>;

// The one-block SHA-256 example published with FIPS 180-4.
constexpr char kHashMessage[] = "abc";
constexpr std::array<std::uint8_t, 32> kHashDigest = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

// The key derived from the message: the digest's bytes at the even positions.
constexpr AesKey hashKey() {
  AesKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = kHashDigest[2 * i];
  }
  return key;
}
constexpr AesKey kHashKey = hashKey();

// FIPS 197, Appendix C.1 (AES-128): under this key the plaintext block
// becomes the ciphertext block.
constexpr AesKey kCipherKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                               0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
constexpr Block kCipherPlaintext = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr Block kCipherCiphertext = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                     0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};

// Every chain starts from the IV 00 01 .. 0f, and the first CBC block is the
// block cipher of its plaintext xor the IV: so the block fed in is the
// published plaintext xor 00 01 .. 0f.
constexpr Block cipherInput() {
  Block block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(kCipherPlaintext[i] ^ i);
  }
  return block;
}
constexpr Block kCipherInput = cipherInput();

}  // namespace published
