// The AES cipher layer: key derivation from the pass phrase and AES-128-CBC
// with PKCS#5 padding over caller-owned byte buffers. Every operation
// returns true on success, sets a StatusCode and never throws; failures are
// reported on standard error.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using StatusCode = std::int32_t;
constexpr StatusCode STATUS_OK = 0;
constexpr StatusCode STATUS_BAD_ARGUMENT = 101;
constexpr StatusCode STATUS_CRYPTO_ERROR = 103;

constexpr std::size_t kAesKeySize = 16;
using AesKey = std::array<std::uint8_t, kAesKeySize>;

// Key byte i is byte 2*i of SHA-256(passPhrase). `key` is written only when
// the whole digest was read. The copy of the pass phrase is wiped.
bool createAesKey(std::string passPhrase, AesKey& key, StatusCode& status);

// Copies rawLen bytes into cryptData and encrypts them there; the padded
// result (rawLen rounded down to 16, plus 16) must fit in cryptCapacity,
// else the call fails before anything is copied. A failed encryption
// leaves cryptLen 0 and clears what it put into cryptData.
bool encryptData(const std::uint8_t* rawData, std::uint32_t rawLen, const AesKey& key,
                 std::uint8_t* cryptData, std::uint32_t cryptCapacity, std::uint32_t& cryptLen,
                 StatusCode& status);

// Copies cryptLen bytes into rawData and decrypts them there; rawCapacity
// must be at least cryptLen. A failed decryption (bad length or padding)
// leaves rawLen 0 and clears the cryptLen bytes it put into rawData.
bool decryptData(const std::uint8_t* cryptData, std::uint32_t cryptLen, const AesKey& key,
                 std::uint8_t* rawData, std::uint32_t rawCapacity, std::uint32_t& rawLen,
                 StatusCode& status);
