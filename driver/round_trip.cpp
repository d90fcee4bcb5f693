/*
 * Encrypts a fixed vector, decrypts the result into a second buffer and compares it with the
 * start, printing each stage once it has succeeded. A failed encryption skips the decryption, and
 * a failed decryption skips the comparison.
 */
#include "driver/round_trip.h"

#include "cipher/aes_cipher.h"
#include "driver/check_failure.h"
#include "driver/dump_bytes.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr std::uint32_t kCryptCapacity = 16;  // one block: 4 bytes plus padding

const char kKeyLabel[] = "Key         : ";
const char kRawLabel[] = "Raw data    : ";
const char kCryptLabel[] = "Crypt data  : ";

}  // namespace

void runRoundTrip(const AesKey& key, StatusCode& status, bool& testOk) {
  // Four bytes take twelve of padding, so cryptLen becomes 16, exactly kCryptCapacity. A vector of
  // 16 bytes or more would need a larger capacity, or encryptData fails.
  const std::uint8_t testVector[] = {0x00, 0x01, 0x02, 0x03};
  const auto testLen = static_cast<std::uint32_t>(sizeof testVector);

  std::cout << "[Encrypt]" << std::endl;
  std::unique_ptr<std::uint8_t[]> cryptData(new std::uint8_t[kCryptCapacity]);
  std::unique_ptr<std::uint8_t[]> decryptedData;
  std::uint32_t cryptLen = 0;
  std::uint32_t decryptedLen = 0;

  if (!encryptData(testVector, testLen, key, cryptData.get(), kCryptCapacity, cryptLen, status)) {
    failCheck("[ERROR] encryptData() is fail.", testOk);
  } else {
    dumpBytes(kKeyLabel, key.data(), static_cast<std::uint32_t>(key.size()));
    dumpBytes(kRawLabel, testVector, testLen);
    dumpBytes(kCryptLabel, cryptData.get(), cryptLen);
    std::cout << std::endl;

    std::cout << "[Decrypt]" << std::endl;
    // Sized by the ciphertext, 16 bytes, not by the 4 expected back: decryptData refuses a
    // capacity below cryptLen.
    decryptedData.reset(new std::uint8_t[cryptLen]);
    if (!decryptData(cryptData.get(), cryptLen, key, decryptedData.get(), cryptLen, decryptedLen,
                     status)) {
      failCheck("[ERROR] decryptData() is fail.", testOk);
    } else {
      dumpBytes(kKeyLabel, key.data(), static_cast<std::uint32_t>(key.size()));
      dumpBytes(kCryptLabel, cryptData.get(), cryptLen);
      dumpBytes(kRawLabel, decryptedData.get(), decryptedLen);
      // Both calls succeeding is not enough: the bytes must come back.
      if (decryptedLen != testLen || std::memcmp(decryptedData.get(), testVector, testLen) != 0) {
        failCheck("[ERROR] Raw data and decrypted data are different.", testOk);
      }
      std::cout << std::endl;
    }
  }

  // Both blocks go back through the program's own operator delete[], which wipes them before
  // freeing. After a failed encryption decryptedData is still null, and its reset does nothing.
  cryptData.reset();
  decryptedData.reset();
}
