// Provider backend over the Windows CryptoAPI (advapi32) and its
// "Microsoft Enhanced RSA and AES Cryptographic Provider". Each function is
// one CryptoAPI call; the handles are the CryptoAPI's own.
#include "cipher/crypto_provider.h"

#include "cipher/key_blob.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: wincrypt.h relies on its types.
#include <wincrypt.h>

namespace provider {

namespace {

constexpr std::uint32_t kBlockSize = 16;  // AES

// The CryptoAPI loads the provider's module when a context is acquired and
// unloads it when the last context is released. A run opens one session
// after another (round trip and known-answer checks), so the module is held
// from the first acquisition until the process ends and is loaded once.
// It is taken from the system folder only, never from the program's own.
// Should that load fail, the CryptoAPI loads the module for each session.
struct ProviderModule {
  HMODULE handle = LoadLibraryExW(L"rsaenh.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);

  ProviderModule() = default;
  ProviderModule(const ProviderModule&) = delete;
  ProviderModule& operator=(const ProviderModule&) = delete;
  ~ProviderModule() {
    if (handle != nullptr) {
      FreeLibrary(handle);
    }
  }
};

void holdProviderModule() { static const ProviderModule module; }

}  // namespace

// The layer above speaks in the CryptoAPI's numbers; they are passed on
// unchanged, so they must be the platform's.
static_assert(sizeof(ContextHandle) == sizeof(HCRYPTPROV), "context handle width");
static_assert(sizeof(HashHandle) == sizeof(HCRYPTHASH), "hash handle width");
static_assert(sizeof(KeyHandle) == sizeof(HCRYPTKEY), "key handle width");
static_assert(sizeof(std::uint32_t) == sizeof(DWORD), "length width");
static_assert(kAcquireDefault == 0, "default acquisition flags");
static_assert(kAcquireNewKeySet == CRYPT_NEWKEYSET, "CRYPT_NEWKEYSET");
static_assert(static_cast<DWORD>(KeyParam::iv) == KP_IV, "KP_IV");
static_assert(static_cast<DWORD>(KeyParam::padding) == KP_PADDING, "KP_PADDING");
static_assert(static_cast<DWORD>(KeyParam::mode) == KP_MODE, "KP_MODE");
static_assert(kModeCbc == CRYPT_MODE_CBC, "CRYPT_MODE_CBC");
static_assert(kPaddingPkcs5 == PKCS5_PADDING, "PKCS5_PADDING");
static_assert(kPlainTextKeyBlob == PLAINTEXTKEYBLOB, "PLAINTEXTKEYBLOB");
static_assert(kCurBlobVersion == CUR_BLOB_VERSION, "CUR_BLOB_VERSION");
static_assert(kAlgAes128 == CALG_AES_128, "CALG_AES_128");
static_assert(kKeyBlobSize == sizeof(BLOBHEADER) + sizeof(DWORD) + kAesKeySize,
              "PLAINTEXTKEYBLOB size for AES-128");

bool acquireContext(ContextHandle& context, std::uint32_t flags) {
  holdProviderModule();
  HCRYPTPROV handle = 0;
  if (!CryptAcquireContextA(&handle, nullptr, MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, flags)) {
    return false;
  }
  context = handle;
  return true;
}

bool releaseContext(ContextHandle context) { return CryptReleaseContext(context, 0) != FALSE; }

bool createSha256Hash(ContextHandle context, HashHandle& hash) {
  HCRYPTHASH handle = 0;
  if (!CryptCreateHash(context, CALG_SHA_256, 0, 0, &handle)) {
    return false;
  }
  hash = handle;
  return true;
}

bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length) {
  return CryptHashData(hash, data, length, 0) != FALSE;
}

bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t& length) {
  DWORD size = length;
  if (!CryptGetHashParam(hash, HP_HASHVAL, buffer, &size, 0)) {
    return false;
  }
  length = size;
  return true;
}

bool destroyHash(HashHandle hash) { return CryptDestroyHash(hash) != FALSE; }

bool importKey(ContextHandle context, const std::uint8_t* blob, std::uint32_t blobLength,
               KeyHandle& key) {
  HCRYPTKEY handle = 0;
  if (!CryptImportKey(context, blob, blobLength, 0, 0, &handle)) {
    return false;
  }
  key = handle;
  return true;
}

bool setKeyParam(KeyHandle key, KeyParam param, const std::uint8_t* data) {
  return CryptSetKeyParam(key, static_cast<DWORD>(param), data, 0) != FALSE;
}

bool encrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength,
             std::uint32_t bufferLength) {
  // CryptEncrypt counts the padded length in a DWORD: for the largest
  // inputs it wraps to 0, and the call reports success with nothing
  // encrypted.
  if (final && !paddedFits(dataLength, bufferLength)) {
    SetLastError(ERROR_MORE_DATA);
    return false;
  }
  DWORD length = dataLength;
  if (!CryptEncrypt(key, 0, final ? TRUE : FALSE, 0, data, &length, bufferLength)) {
    return false;
  }
  dataLength = length;
  return true;
}

bool decrypt(KeyHandle key, bool final, std::uint8_t* data, std::uint32_t& dataLength) {
  // A ciphertext is whole blocks, and a final one at least one block that
  // holds the padding. Anything else is refused before the provider sees
  // it: wine's rsaenh decrypts a trailing partial block as a whole one in
  // place, past the end of the caller's bytes, and for an empty final
  // block reads the byte at data[length - 1] and faults.
  if (dataLength % kBlockSize != 0 || (final && dataLength == 0)) {
    SetLastError(static_cast<DWORD>(NTE_BAD_DATA));
    return false;
  }
  DWORD length = dataLength;
  if (!CryptDecrypt(key, 0, final ? TRUE : FALSE, 0, data, &length)) {
    return false;
  }
  dataLength = length;
  return true;
}

bool destroyKey(KeyHandle key) { return CryptDestroyKey(key) != FALSE; }

}  // namespace provider
