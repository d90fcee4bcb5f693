/*
 * Turns a pass phrase into an AES key through the provider: open a context, hash, read the digest,
 * keep every second byte. hashIntoKey stops at its first failure and leaves both handles to
 * createAesKey, which releases those that are not 0 on every path. Failures only ever clear the
 * result, so a clean-up that succeeds cannot hide an earlier one.
 */
#include "cipher/aes_cipher.h"
#include "cipher/call_failure.h"
#include "cipher/crypto_provider.h"
#include "cipher/provider_context.h"
#include "wipe/secure_wipe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kSha256Size = 32;

void fail(const char* line, bool& result, StatusCode& status) {
  failStep(line, STATUS_CRYPTO_ERROR, result, status);
}

// Steps between acquisition and clean-up; returns at the first failure.
void hashIntoKey(provider::ContextHandle hProv, provider::HashHandle& hHash,
                 const std::string& passPhrase, AesKey& key, bool& result, StatusCode& status) {
  if (!provider::createSha256Hash(hProv, hHash)) {
    fail("CryptCreateHash error", result, status);
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(passPhrase.data());
  if (!provider::hashData(hHash, bytes, static_cast<std::uint32_t>(passPhrase.size()))) {
    fail("CryptHashData error", result, status);
    return;
  }
  std::uint32_t digestLength = 0;
  // Without a buffer this only asks for the length; anything but 32 is refused before the fixed
  // array is filled.
  if (!provider::getHashValue(hHash, nullptr, digestLength)) {
    fail("CryptGetHashParam error", result, status);
    return;
  }
  if (digestLength != kSha256Size) {
    // No line is printed here; only the status and the result tell of it.
    fail(nullptr, result, status);
    return;
  }
  std::uint8_t digest[kSha256Size] = {};
  digestLength = kSha256Size;
  if (!provider::getHashValue(hHash, digest, digestLength)) {
    fail("CryptGetHashParam error", result, status);
  } else {
    for (std::size_t i = 0; i < kAesKeySize; ++i) {
      key[i] = digest[2 * i];
    }
  }
  // Reached after a failed read too, as the digest contains the key bytes.
  secureWipe(digest, sizeof digest);
}

}  // namespace

bool createAesKey(std::string passPhrase, AesKey& key, StatusCode& status) {
  status = STATUS_OK;
  bool result = true;
  provider::ContextHandle hProv = 0;
  provider::HashHandle hHash = 0;

  if (!acquireProviderContext(hProv)) {
    fail("CryptAcquireContext error", result, status);
  } else {
    hashIntoKey(hProv, hHash, passPhrase, key, result, status);
  }

  // The hash was created in the context, so it is destroyed before the context is released.
  if (hHash != 0 && !provider::destroyHash(hHash)) {
    fail("CryptDestroyHash error", result, status);
  }
  if (hProv != 0 && !provider::releaseContext(hProv)) {
    fail("CryptReleaseContext error", result, status);
  }
  secureWipe(passPhrase);
  return result;
}
