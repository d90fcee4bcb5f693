#include "cipher/aes_cipher.h"
#include "cipher/call_failure.h"
#include "cipher/key_import.h"
#include "wipe/secure_wipe.h"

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

// A failed cipher call leaves no length and none of what it put into the
// output buffer: neither the copied input nor anything half transformed.
bool cipherFailed(std::uint8_t* output, std::uint32_t written, StatusCode& status) {
  secureWipe(output, written);
  status = STATUS_CRYPTO_ERROR;
  return false;
}

}  // namespace

bool encryptData(const std::uint8_t* rawData, std::uint32_t rawLen, const AesKey& key,
                 std::uint8_t* cryptData, std::uint32_t cryptCapacity, std::uint32_t& cryptLen,
                 StatusCode& status) {
  bool result = true;
  CipherHandles handles;
  status = STATUS_OK;

  // The plaintext is copied into cryptData before it is encrypted, so a
  // smaller buffer would be overrun by the copy itself.
  if (!argumentsValid(cryptCapacity < rawLen, "[ERROR] cryptData output memory is not enough.",
                      cryptData, rawData, status)) {
    return false;
  }

  if (!importAesKey(key, handles, status)) {
    return finish(handles, false, status);
  }

  cryptLen = 0;
  // Tested here, in 64 bits, before anything is copied: a provider that
  // counts the padded length in 32 bits wraps for the largest inputs and
  // reports success for nothing encrypted.
  if (!provider::paddedFits(rawLen, cryptCapacity)) {
    status = STATUS_CRYPTO_ERROR;
    return finish(handles, false, status);
  }
  if (rawLen != 0) {
    std::memcpy(cryptData, rawData, rawLen);
  }
  std::uint32_t length = rawLen;
  if (provider::encrypt(handles.hKey, true, cryptData, length, cryptCapacity)) {
    cryptLen = length;
  } else {
    result =
        cipherFailed(cryptData, static_cast<std::uint32_t>(provider::paddedLength(rawLen)), status);
  }
  return finish(handles, result, status);
}

bool decryptData(const std::uint8_t* cryptData, std::uint32_t cryptLen, const AesKey& key,
                 std::uint8_t* rawData, std::uint32_t rawCapacity, std::uint32_t& rawLen,
                 StatusCode& status) {
  bool result = true;
  CipherHandles handles;
  status = STATUS_OK;

  if (!argumentsValid(rawCapacity < cryptLen, "[ERROR] rawData output memory is not enough.",
                      cryptData, rawData, status)) {
    return false;
  }

  if (!importAesKey(key, handles, status)) {
    return finish(handles, false, status);
  }

  if (cryptLen != 0) {
    std::memcpy(rawData, cryptData, cryptLen);
  }
  rawLen = 0;
  std::uint32_t length = cryptLen;
  if (provider::decrypt(handles.hKey, true, rawData, length)) {
    rawLen = length;
  } else {
    result = cipherFailed(rawData, cryptLen, status);
  }
  return finish(handles, result, status);
}
