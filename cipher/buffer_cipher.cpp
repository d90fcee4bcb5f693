#include "cipher/aes_cipher.h"
#include "cipher/call_failure.h"
#include "cipher/crypto_provider.h"
#include "cipher/key_import.h"
#include "wipe/secure_wipe.h"

#include <cstdint>
#include <cstring>

namespace {

// The checks both operations make before anything else, each with its own
// line and all of them reported: first that the output can take the input
// (`outputShortLine`), then that neither buffer is missing.
bool argumentsValid(bool outputShort, const char* outputShortLine, const std::uint8_t* cryptData,
                    const std::uint8_t* rawData, StatusCode& status) {
  bool result = true;
  if (outputShort) {
    failStep(outputShortLine, STATUS_BAD_ARGUMENT, result, status);
  }
  if (cryptData == nullptr) {
    failStep("[ERROR] cryptData must be memory allocated.", STATUS_BAD_ARGUMENT, result, status);
  }
  if (rawData == nullptr) {
    failStep("[ERROR] rawData must be memory allocated.", STATUS_BAD_ARGUMENT, result, status);
  }
  return result;
}

// Closes a call: the release runs on every path and its failure wins.
bool finish(CipherHandles& handles, bool result, StatusCode& status) {
  return releaseAesKey(handles, status) && result;
}

enum class Direction { encrypt, decrypt };

// Both operations: check the arguments, set up the key, copy `inLen` bytes
// of `in` into `out` (which holds `capacity`) and transform them there.
bool cipherInPlace(Direction direction, const std::uint8_t* in, std::uint32_t inLen,
                   const AesKey& key, std::uint8_t* out, std::uint32_t capacity,
                   std::uint32_t& outLen, StatusCode& status) {
  const bool encrypting = direction == Direction::encrypt;
  status = STATUS_OK;
  // The input is copied into the output before it is transformed, so a
  // smaller output would be overrun by the copy itself.
  if (!argumentsValid(capacity < inLen,
                      encrypting ? "[ERROR] cryptData output memory is not enough."
                                 : "[ERROR] rawData output memory is not enough.",
                      encrypting ? out : in, encrypting ? in : out, status)) {
    return false;
  }

  CipherHandles handles;
  if (!importAesKey(key, handles, status)) {
    return finish(handles, false, status);
  }
  outLen = 0;
  // Tested here, in 64 bits, before anything is copied: a provider that
  // counts the padded length in 32 bits wraps for the largest inputs and
  // reports success for nothing encrypted.
  if (encrypting && !provider::paddedFits(inLen, capacity)) {
    status = STATUS_CRYPTO_ERROR;
    return finish(handles, false, status);
  }
  if (inLen != 0) {
    std::memcpy(out, in, inLen);
  }
  std::uint32_t length = inLen;
  const bool transformed = encrypting ? provider::encrypt(handles.hKey, true, out, length, capacity)
                                      : provider::decrypt(handles.hKey, true, out, length);
  bool result = true;
  if (transformed) {
    outLen = length;
  } else {
    // No length and none of what the call put into `out`: neither the
    // copied input nor anything half transformed.
    const std::uint32_t written =
        encrypting ? static_cast<std::uint32_t>(provider::paddedLength(inLen)) : inLen;
    secureWipe(out, written);
    status = STATUS_CRYPTO_ERROR;
    result = false;
  }
  return finish(handles, result, status);
}

}  // namespace

bool encryptData(const std::uint8_t* rawData, std::uint32_t rawLen, const AesKey& key,
                 std::uint8_t* cryptData, std::uint32_t cryptCapacity, std::uint32_t& cryptLen,
                 StatusCode& status) {
  return cipherInPlace(Direction::encrypt, rawData, rawLen, key, cryptData, cryptCapacity, cryptLen,
                       status);
}

bool decryptData(const std::uint8_t* cryptData, std::uint32_t cryptLen, const AesKey& key,
                 std::uint8_t* rawData, std::uint32_t rawCapacity, std::uint32_t& rawLen,
                 StatusCode& status) {
  return cipherInPlace(Direction::decrypt, cryptData, cryptLen, key, rawData, rawCapacity, rawLen,
                       status);
}
