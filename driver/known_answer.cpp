#include "driver/known_answer.h"

#include "wipe/secure_wipe.h"

#include <cstring>
#include <iostream>

namespace {

constexpr std::uint32_t kBlockSize = 16;
// One block of plaintext gets a whole block of padding.
constexpr std::uint32_t kPaddedSize = 2 * kBlockSize;

// The one-block SHA-256 example published with FIPS 180-4: "abc" hashes to
// ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 96177a9c b410ff61 f20015ad.
// The key is the digest's bytes at the even positions.
const char kHashMessage[] = "abc";
const AesKey kHashKey = {0xba, 0x16, 0x8f, 0xcf, 0x41, 0x40, 0x5d, 0x22,
                         0xb0, 0x61, 0x96, 0x7a, 0xb4, 0xff, 0xf2, 0x15};

// FIPS 197, Appendix C.1 (AES-128): key 00 01 .. 0f, plaintext
// 00 11 22 .. ff, ciphertext 69 c4 e0 d8 6a 7b 04 30 d8 cd b7 80 70 b4 c5 5a.
const AesKey kCipherKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                           0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
// Every chain starts from the IV 00 01 .. 0f, and the first CBC block is the
// block cipher of its plaintext xor the IV: so the block fed in is the
// published plaintext xor 00 01 .. 0f.
const std::uint8_t kCipherInput[kBlockSize] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                                               0x80, 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0};
const std::uint8_t kCipherOutput[kBlockSize] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                                0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};

bool hashAnswerMatches(StatusCode& status) {
  AesKey key{};
  const bool matches = createAesKey(kHashMessage, key, status) && key == kHashKey;
  secureWipe(key.data(), key.size());
  return matches;
}

bool cipherAnswerMatches(StatusCode& status) {
  std::uint8_t cryptData[kPaddedSize] = {};
  std::uint8_t rawData[kPaddedSize] = {};
  std::uint32_t cryptLen = 0;
  std::uint32_t rawLen = 0;
  // The second block is the padding block: no published value, so only
  // the length tells about it.
  const bool matches =
      encryptData(kCipherInput, kBlockSize, kCipherKey, cryptData, kPaddedSize, cryptLen, status) &&
      cryptLen == kPaddedSize && std::memcmp(cryptData, kCipherOutput, kBlockSize) == 0 &&
      decryptData(cryptData, cryptLen, kCipherKey, rawData, kPaddedSize, rawLen, status) &&
      rawLen == kBlockSize && std::memcmp(rawData, kCipherInput, kBlockSize) == 0;
  secureWipe(cryptData, sizeof cryptData);
  secureWipe(rawData, sizeof rawData);
  return matches;
}

void fail(const char* line, bool& testOk) {
  std::cerr << line << std::endl;
  testOk = false;
}

}  // namespace

void runKnownAnswerChecks(StatusCode& status, bool& testOk) {
  if (!hashAnswerMatches(status)) {
    fail("[ERROR] SHA-256 known-answer test failed.", testOk);
  }
  if (!cipherAnswerMatches(status)) {
    fail("[ERROR] AES-128-CBC known-answer test failed.", testOk);
  }
}
