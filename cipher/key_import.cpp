/*
 * Turns raw AES key bytes into a provider key set up for CBC, and later gives it back.
 * importAesKey fills the handles in order, context then key, and stops at the first failure.
 * releaseAesKey undoes them in reverse and skips whatever stayed 0, so callers run it after a
 * failed import too.
 */
#include "cipher/key_import.h"

#include "cipher/aes_cipher.h"
#include "cipher/call_failure.h"
#include "cipher/crypto_provider.h"
#include "cipher/key_blob.h"
#include "cipher/provider_context.h"
#include "wipe/secure_wipe.h"

#include <cstddef>
#include <cstdint>

namespace {

// Parameters travel as a byte pointer without a length, so a 32-bit setting is passed by address.
bool setWord(provider::KeyHandle key, provider::KeyParam param, std::uint32_t value) {
  return provider::setKeyParam(key, param, reinterpret_cast<const std::uint8_t*>(&value));
}

// Frees `handle` if held and marks it not held, whether or not the free
// worked: a handle the provider refused to free cannot be freed again.
void releaseHandle(std::uintptr_t& handle, bool (*release)(std::uintptr_t), const char* line,
                   bool& result, StatusCode& status) {
  if (handle != 0) {
    if (!release(handle)) {
      failStep(line, STATUS_CRYPTO_ERROR, result, status);
    }
    handle = 0;
  }
}

}  // namespace

InitVector makeInitVector() {
  InitVector iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) {
    iv[i] = static_cast<std::uint8_t>(i);
  }
  return iv;
}

bool importAesKey(const AesKey& key, CipherHandles& handles, StatusCode& status) {
  status = STATUS_OK;
  bool result = true;
  if (!acquireProviderContext(handles.hProv)) {
    failStep("CryptAcquireContext error", STATUS_CRYPTO_ERROR, result, status);
    return result;
  }

  KeyBlob blob = buildKeyBlob(key);
  const bool imported = provider::importKey(handles.hProv, blob.data(),
                                            static_cast<std::uint32_t>(blob.size()), handles.hKey);
  // Wiped before the result is tested, so the blob's copy of the key is cleared on failure as
  // well.
  secureWipe(blob.data(), blob.size());
  if (!imported) {
    status = STATUS_CRYPTO_ERROR;
    return false;
  }

  const InitVector iv = makeInitVector();
  if (!setWord(handles.hKey, provider::KeyParam::mode, provider::kModeCbc) ||
      !provider::setKeyParam(handles.hKey, provider::KeyParam::iv, iv.data()) ||
      !setWord(handles.hKey, provider::KeyParam::padding, provider::kPaddingPkcs5)) {
    status = STATUS_CRYPTO_ERROR;
    return false;
  }
  return true;
}

// Unlike importAesKey, this does not reset status, so an earlier error survives when both releases
// succeed. A failed key release does not stop the context release.
bool releaseAesKey(CipherHandles& handles, StatusCode& status) {
  bool result = true;
  releaseHandle(handles.hKey, provider::destroyKey, "CryptDestroyKey error", result, status);
  releaseHandle(handles.hProv, provider::releaseContext, "CryptReleaseContext error", result,
                status);
  return result;
}
