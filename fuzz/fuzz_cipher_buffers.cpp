// encryptData and decryptData over the real OpenSSL backend with buffers of
// every size around the ciphertext length. The input is
//   byte 0      shape: bits 0-1 pick cryptCapacity, bits 2-3 rawCapacity,
//               bits 4-7 = 13, 14 or 15 leave out buffers
//   bytes 1, 2  offsets for the capacities
//   bytes 3-18  the key
//   the rest    the plaintext, and also a ciphertext to decrypt as it is
// (missing header bytes count as 0). Every buffer lies between guards that
// AddressSanitizer reports any access to and that are checked afterwards,
// and is filled with a pattern, so a write past what a call may write is
// seen too; a failed call must leave none of its input there. Plain EVP
// calls give the expected bytes.
#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/guarded_buffer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::GuardedBuffer;

constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kUnset = 0xdeadbeef;  // out-parameter not written

struct Shape {
  std::uint8_t flags = 0;
  std::uint8_t cryptOffset = 0;
  std::uint8_t rawOffset = 0;
  AesKey key{};
};

// Keeps the cipher layer's argument lines for the checks, off the console.
class CapturedErrors {
 public:
  CapturedErrors() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(saved_); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;

  std::string take() {
    std::string lines = text_.str();
    text_.str("");
    return lines;
  }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

// AES-128-CBC with PKCS#5 padding and the IV 00 01 .. 0f, straight from EVP.
bool referenceCipher(bool encrypt, const AesKey& key, const std::uint8_t* in, std::uint32_t length,
                     std::vector<std::uint8_t>& out) {
  std::array<std::uint8_t, kBlock> iv{};
  for (std::uint32_t i = 0; i < kBlock; ++i) {
    iv[i] = static_cast<std::uint8_t>(i);
  }
  out.assign(length + kBlock, 0);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  FUZZ_CHECK(ctx != nullptr);
  int updated = 0;
  int finalised = 0;
  const bool ok = EVP_CipherInit_ex2(ctx, EVP_aes_128_cbc(), key.data(), iv.data(), encrypt ? 1 : 0,
                                     nullptr) == 1 &&
                  EVP_CipherUpdate(ctx, out.data(), &updated, in, static_cast<int>(length)) == 1 &&
                  EVP_CipherFinal_ex(ctx, out.data() + updated, &finalised) == 1;
  EVP_CIPHER_CTX_free(ctx);
  out.resize(ok ? static_cast<std::size_t>(updated + finalised) : 0);
  return ok;
}

// A capacity around `length`: 0 exact, 1 larger, 2 smaller, 3 any small one.
std::uint32_t pickCapacity(unsigned mode, std::uint32_t length, std::uint8_t offset) {
  switch (mode & 3U) {
    case 0:
      return length;
    case 1:
      return length + offset;
    case 2:
      return length == 0 ? 0 : length - 1 - offset % length;
    default:
      return offset;
  }
}

bool isArgumentLines(const std::string& lines) {
  return !lines.empty() && lines.compare(0, 8, "[ERROR] ") == 0 && lines.back() == '\n';
}

// Encrypts the plaintext and, when that works, decrypts the result again.
void roundTrip(const Shape& shape, const std::vector<std::uint8_t>& plain, bool noRaw, bool noCrypt,
               CapturedErrors& errors) {
  const auto rawLen = static_cast<std::uint32_t>(plain.size());
  const auto padded = static_cast<std::uint32_t>(provider::paddedLength(rawLen));
  const std::uint32_t cryptCapacity = pickCapacity(shape.flags, padded, shape.cryptOffset);

  const GuardedBuffer raw = GuardedBuffer::patterned(rawLen, plain.data(), rawLen);
  GuardedBuffer crypt = GuardedBuffer::patterned(cryptCapacity);
  std::uint32_t cryptLen = kUnset;
  StatusCode status = -1;
  const bool encrypted =
      encryptData(noRaw ? nullptr : raw.data(), rawLen, shape.key, noCrypt ? nullptr : crypt.data(),
                  cryptCapacity, cryptLen, status);
  const std::string encryptLines = errors.take();
  FUZZ_CHECK(raw.holds(plain.data(), rawLen));
  FUZZ_CHECK(raw.canariesIntact() && crypt.canariesIntact());

  if (noRaw || noCrypt || cryptCapacity < rawLen) {
    FUZZ_CHECK(!encrypted && status == STATUS_BAD_ARGUMENT);
    FUZZ_CHECK(cryptLen == kUnset && crypt.untouchedFrom(0));
    FUZZ_CHECK(isArgumentLines(encryptLines));
    return;
  }
  FUZZ_CHECK(encryptLines.empty());
  if (cryptCapacity < padded) {
    FUZZ_CHECK(!encrypted && status == STATUS_CRYPTO_ERROR && cryptLen == 0);
    FUZZ_CHECK(crypt.untouchedFrom(0));  // nothing copied in
    return;
  }
  FUZZ_CHECK(encrypted && status == STATUS_OK && cryptLen == padded);
  FUZZ_CHECK(crypt.untouchedFrom(padded));
  std::vector<std::uint8_t> expected;
  FUZZ_CHECK(referenceCipher(true, shape.key, plain.data(), rawLen, expected));
  FUZZ_CHECK(crypt.holds(expected.data(), padded));

  // Back again, from an input of exactly the ciphertext's size.
  const std::uint32_t rawCapacity = pickCapacity(shape.flags >> 2, cryptLen, shape.rawOffset);
  const GuardedBuffer cipherText = GuardedBuffer::patterned(cryptLen, crypt.data(), cryptLen);
  GuardedBuffer decrypted = GuardedBuffer::patterned(rawCapacity);
  std::uint32_t decryptedLen = kUnset;
  const bool ok = decryptData(cipherText.data(), cryptLen, shape.key, decrypted.data(), rawCapacity,
                              decryptedLen, status);
  const std::string decryptLines = errors.take();
  FUZZ_CHECK(cipherText.holds(expected.data(), cryptLen));
  FUZZ_CHECK(cipherText.canariesIntact() && decrypted.canariesIntact());
  if (rawCapacity < cryptLen) {
    FUZZ_CHECK(!ok && status == STATUS_BAD_ARGUMENT && decryptedLen == kUnset);
    FUZZ_CHECK(decrypted.untouchedFrom(0) && isArgumentLines(decryptLines));
    return;
  }
  FUZZ_CHECK(ok && status == STATUS_OK && decryptLines.empty());
  FUZZ_CHECK(decryptedLen == rawLen && decrypted.holds(plain.data(), rawLen));
  FUZZ_CHECK(decrypted.untouchedFrom(cryptLen));
}

// Decrypts the input bytes as they are: most are no valid ciphertext.
void decryptAnything(const Shape& shape, const std::vector<std::uint8_t>& bytes, bool noRaw,
                     bool noCrypt, CapturedErrors& errors) {
  const auto cryptLen = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t rawCapacity = pickCapacity(shape.flags >> 2, cryptLen, shape.rawOffset);
  const GuardedBuffer cipherText = GuardedBuffer::patterned(cryptLen, bytes.data(), cryptLen);
  GuardedBuffer decrypted = GuardedBuffer::patterned(rawCapacity);
  std::uint32_t rawLen = kUnset;
  StatusCode status = -1;
  const bool ok = decryptData(noCrypt ? nullptr : cipherText.data(), cryptLen, shape.key,
                              noRaw ? nullptr : decrypted.data(), rawCapacity, rawLen, status);
  const std::string lines = errors.take();
  FUZZ_CHECK(cipherText.holds(bytes.data(), cryptLen));
  FUZZ_CHECK(cipherText.canariesIntact() && decrypted.canariesIntact());

  if (noRaw || noCrypt || rawCapacity < cryptLen) {
    FUZZ_CHECK(!ok && status == STATUS_BAD_ARGUMENT && rawLen == kUnset);
    FUZZ_CHECK(decrypted.untouchedFrom(0) && isArgumentLines(lines));
    return;
  }
  FUZZ_CHECK(lines.empty());
  FUZZ_CHECK(decrypted.untouchedFrom(cryptLen));
  std::vector<std::uint8_t> expected;
  const bool expectedOk = cryptLen % kBlock == 0 && cryptLen != 0 &&
                          referenceCipher(false, shape.key, bytes.data(), cryptLen, expected);
  FUZZ_CHECK(ok == expectedOk);
  if (ok) {
    FUZZ_CHECK(status == STATUS_OK && rawLen == expected.size());
    FUZZ_CHECK(decrypted.holds(expected.data(), rawLen));
  } else {
    FUZZ_CHECK(status == STATUS_CRYPTO_ERROR && rawLen == 0);
    FUZZ_CHECK(decrypted.clearedUpTo(cryptLen));  // no input or decrypted bytes left
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 3 + kAesKeySize> header{};
  const std::size_t headerLen = std::min(size, header.size());
  if (headerLen != 0) {
    std::memcpy(header.data(), data, headerLen);
  }
  Shape shape;
  shape.flags = header[0];
  shape.cryptOffset = header[1];
  shape.rawOffset = header[2];
  std::copy(header.begin() + 3, header.end(), shape.key.begin());
  const std::vector<std::uint8_t> payload(data + headerLen, data + size);

  const unsigned leaveOut = shape.flags >> 4;
  const bool noRaw = leaveOut == 13 || leaveOut == 15;
  const bool noCrypt = leaveOut == 14 || leaveOut == 15;

  CapturedErrors errors;
  roundTrip(shape, payload, noRaw, noCrypt, errors);
  decryptAnything(shape, payload, noRaw, noCrypt, errors);
  return 0;
}
