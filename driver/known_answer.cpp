/*
 * Runs the key derivation check, then the cipher check, and turns a wrong answer or a failed call
 * into one failure line each. The second runs even when the first fails, and both report through
 * the caller's one status.
 */
#include "driver/known_answer.h"

#include "cipher/aes_cipher.h"
#include "driver/check_failure.h"
#include "driver/published_answers.h"
#include "wipe/secure_wipe.h"

#include <cstdint>
#include <cstring>

namespace {

using published::kBlockSize;
using published::kCipherCiphertext;
using published::kCipherInput;
using published::kCipherKey;
// One block of plaintext gets a whole block of padding.
constexpr std::uint32_t kPaddedSize = 2 * kBlockSize;

bool hashAnswerMatches(StatusCode& status) {
  AesKey key{};
  // Kept in a flag rather than returned directly, so that the key is wiped whatever the outcome.
  const bool matches =
      createAesKey(published::kHashMessage, key, status) && key == published::kHashKey;
  secureWipe(key.data(), key.size());
  return matches;
}

bool cipherAnswerMatches(StatusCode& status) {
  std::uint8_t cryptData[kPaddedSize] = {};
  // Holds 32 bytes though only 16 come back: decryptData refuses a raw capacity below the
  // ciphertext length.
  std::uint8_t rawData[kPaddedSize] = {};
  std::uint32_t cryptLen = 0;
  std::uint32_t rawLen = 0;
  // The second block is the padding block: no published value, so only
  // the length tells about it.
  const bool matches =
      encryptData(kCipherInput.data(), kBlockSize, kCipherKey, cryptData, kPaddedSize, cryptLen,
                  status) &&
      cryptLen == kPaddedSize &&
      std::memcmp(cryptData, kCipherCiphertext.data(), kBlockSize) == 0 &&
      decryptData(cryptData, cryptLen, kCipherKey, rawData, kPaddedSize, rawLen, status) &&
      rawLen == kBlockSize && std::memcmp(rawData, kCipherInput.data(), kBlockSize) == 0;
  // Reached on success and on a failed call or comparison alike, because the chain above stops
  // early without returning.
  secureWipe(cryptData, sizeof cryptData);
  secureWipe(rawData, sizeof rawData);
  return matches;
}

}  // namespace

void runKnownAnswerChecks(StatusCode& status, bool& testOk) {
  if (!hashAnswerMatches(status)) {
    failCheck("[ERROR] SHA-256 known-answer test failed.", testOk);
  }
  if (!cipherAnswerMatches(status)) {
    failCheck("[ERROR] AES-128-CBC known-answer test failed.", testOk);
  }
}
