#include "cipher/key_import.h"

#include "cipher/key_blob.h"
#include "cipher/provider_context.h"
#include "wipe/secure_wipe.h"

#include <iostream>

namespace {

bool setWord(provider::KeyHandle key, provider::KeyParam param, std::uint32_t value) {
  return provider::setKeyParam(key, param, reinterpret_cast<const std::uint8_t*>(&value));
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
  if (!acquireProviderContext(handles.hProv)) {
    std::cerr << "CryptAcquireContext error" << std::endl;
    status = STATUS_CRYPTO_ERROR;
    return false;
  }

  KeyBlob blob = buildKeyBlob(key);
  const bool imported = provider::importKey(handles.hProv, blob.data(),
                                            static_cast<std::uint32_t>(blob.size()), handles.hKey);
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

bool releaseAesKey(CipherHandles& handles, StatusCode& status) {
  bool result = true;
  if (handles.hKey != 0) {
    if (!provider::destroyKey(handles.hKey)) {
      std::cerr << "CryptDestroyKey error" << std::endl;
      status = STATUS_CRYPTO_ERROR;
      result = false;
    }
    handles.hKey = 0;
  }
  if (handles.hProv != 0) {
    if (!provider::releaseContext(handles.hProv)) {
      std::cerr << "CryptReleaseContext error" << std::endl;
      status = STATUS_CRYPTO_ERROR;
      result = false;
    }
    handles.hProv = 0;
  }
  return result;
}
