// Per-call key set-up shared by encryptData and decryptData.
#pragma once

#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"

#include <array>

// What one cipher call holds; 0 means not held.
struct CipherHandles {
  provider::ContextHandle hProv = 0;
  provider::KeyHandle hKey = 0;
};

constexpr std::size_t kIvSize = 16;
using InitVector = std::array<std::uint8_t, kIvSize>;

// The fixed IV of every chain: the bytes 00 01 .. 0f.
InitVector makeInitVector();

// Acquires the context and imports `key` as AES-128-CBC with PKCS#5 padding.
// On failure whatever was acquired stays in `handles` for releaseAesKey.
bool importAesKey(const AesKey& key, CipherHandles& handles, StatusCode& status);

// Destroys the key, then releases the context, each only if held.
bool releaseAesKey(CipherHandles& handles, StatusCode& status);
