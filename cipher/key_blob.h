// The CryptoAPI's published PLAINTEXTKEYBLOB layout for an AES-128 key:
//   BLOBHEADER { u8 bType; u8 bVersion; u16 reserved; u32 aiKeyAlg; }
//   u32 key length, then the key bytes; all integers little-endian.
#pragma once

#include "cipher/aes_cipher.h"

#include <array>
#include <cstdint>

constexpr std::uint8_t kPlainTextKeyBlob = 0x8;   // PLAINTEXTKEYBLOB
constexpr std::uint8_t kCurBlobVersion = 2;       // CUR_BLOB_VERSION
constexpr std::uint32_t kAlgAes128 = 0x0000660e;  // CALG_AES_128
constexpr std::size_t kKeyBlobSize = 8 + 4 + kAesKeySize;

using KeyBlob = std::array<std::uint8_t, kKeyBlobSize>;

KeyBlob buildKeyBlob(const AesKey& key);

// Accepts only a well-formed AES-128 plain-text blob of exactly 28 bytes.
bool parseKeyBlob(const std::uint8_t* blob, std::uint32_t length, AesKey& key);
