// The cipher layer over the OpenSSL backend beside plain EVP one-shots that
// do the same work, at 4 bytes, 16 KiB and 1 MiB. Each pair runs in the
// same process one after the other, so their ratio is what counts.
// scripts/bench-cipher.sh runs them and prints the ratios.
#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The AES block size in bytes, which is also the length of the IV.
constexpr std::uint32_t kBlock = 16;

const AesKey kKey = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
// encryptData and decryptData take no IV, so only the plain EVP side reads this one.
const std::array<std::uint8_t, kBlock> kIv = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Repeatable input: byte i is i * 7 + 1 cut to 8 bits, so four bytes are 1, 8, 15, 22 and byte 37
// wraps from 260 to 4.
std::vector<std::uint8_t> pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  return bytes;
}

// Counts the size argument for each iteration, not the bytes the cipher handled: a 4-byte
// decryption reads 16 bytes of ciphertext but counts as 4. Both sides of a pair count alike, so
// their rates compare directly.
void setThroughput(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The plain side fetches its algorithm once, as a program that cares would.
class Fetched {
 public:
  Fetched()
      : sha256_(EVP_MD_fetch(nullptr, "SHA256", nullptr)),
        aes128Cbc_(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr)) {}
  ~Fetched() {
    EVP_CIPHER_free(aes128Cbc_);
    EVP_MD_free(sha256_);
  }
  // Each object owns one reference to each algorithm; a copy would free them a second time.
  Fetched(const Fetched&) = delete;
  Fetched& operator=(const Fetched&) = delete;

  const EVP_MD* sha256() const { return sha256_; }
  const EVP_CIPHER* aes128Cbc() const { return aes128Cbc_; }

 private:
  EVP_MD* sha256_;
  EVP_CIPHER* aes128Cbc_;
};

const Fetched& fetched() {
  // Built on the first call, which fetches both algorithms and may fall inside a timed loop; later
  // calls only return the reference.
  static const Fetched algorithms;
  return algorithms;
}

// Out of place, like a caller that keeps its input.
bool evpCipher(bool encrypt, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t& outLength) {
  // A new context for every call, so creating and freeing it is part of the measured time.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int updated = 0;
  int finalised = 0;
  // The chain stops at the first step that fails. Encrypting 16384 bytes gives 16384 from the
  // update and 16 of padding from the final step; 4 bytes give 0 and then 16. That is why the
  // final step writes at out + updated and the two counts are added.
  const bool ok = ctx != nullptr &&
                  EVP_CipherInit_ex2(ctx, fetched().aes128Cbc(), kKey.data(), kIv.data(),
                                     encrypt ? 1 : 0, nullptr) == 1 &&
                  EVP_CipherUpdate(ctx, out, &updated, in, static_cast<int>(length)) == 1 &&
                  EVP_CipherFinal_ex(ctx, out + updated, &finalised) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // Set on failure too, so the return value has to be tested before this length is used.
  outLength = static_cast<std::uint32_t>(updated + finalised);
  return ok;
}

// createAesKey takes the pass phrase by value and wipes its copy, so each iteration also pays for
// the copying and wiping, which BM_EvpDigest does not do.
void BM_createAesKey(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = pattern(static_cast<std::size_t>(state.range(0)));
  const std::string passPhrase(bytes.begin(), bytes.end());
  AesKey key{};
  StatusCode status = STATUS_OK;
  for ([[maybe_unused]] auto _ : state) {
    if (!createAesKey(passPhrase, key, status)) {
      // SkipWithError does not leave the loop by itself, hence the break after it.
      state.SkipWithError("createAesKey failed");
      break;
    }
    // Makes the key count as used, so that the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(key);
  }
  setThroughput(state);
}

void BM_EvpDigest(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = pattern(static_cast<std::size_t>(state.range(0)));
  const std::string passPhrase(bytes.begin(), bytes.end());
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  AesKey key{};
  for ([[maybe_unused]] auto _ : state) {
    unsigned int length = 0;
    if (EVP_Digest(passPhrase.data(), passPhrase.size(), digest.data(), &length, fetched().sha256(),
                   nullptr) != 1) {
      state.SkipWithError("EVP_Digest failed");
      break;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
      // Picks the same digest bytes as createAesKey, 0, 2 and so on up to 30, so that both sides
      // end with a finished key.
      key[i] = digest[2 * i];
    }
    benchmark::DoNotOptimize(key);
  }
  setThroughput(state);
}

void BM_encryptData(benchmark::State& state) {
  const auto length = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> raw = pattern(length);
  // Room for the padding as well: 4 bytes need 16 and 16384 need 16400. With only `length` bytes
  // encryptData would refuse the call.
  std::vector<std::uint8_t> crypt(provider::paddedLength(length));
  StatusCode status = STATUS_OK;
  for ([[maybe_unused]] auto _ : state) {
    std::uint32_t cryptLen = 0;
    // The layer imports the key and copies the input into `crypt` on every call before encrypting
    // there; evpCipher reads `raw` directly and makes no such copy.
    if (!encryptData(raw.data(), length, kKey, crypt.data(),
                     static_cast<std::uint32_t>(crypt.size()), cryptLen, status)) {
      state.SkipWithError("encryptData failed");
      break;
    }
    benchmark::DoNotOptimize(crypt.data());
  }
  setThroughput(state);
}

void BM_EvpEncrypt(benchmark::State& state) {
  const auto length = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> raw = pattern(length);
  // evpCipher is given no capacity and cannot check one, so this size is what keeps the padded
  // result inside the buffer.
  std::vector<std::uint8_t> crypt(provider::paddedLength(length));
  for ([[maybe_unused]] auto _ : state) {
    std::uint32_t cryptLen = 0;
    if (!evpCipher(true, raw.data(), length, crypt.data(), cryptLen)) {
      state.SkipWithError("EVP encryption failed");
      break;
    }
    benchmark::DoNotOptimize(crypt.data());
  }
  setThroughput(state);
}

// The ciphertext of `length` plaintext bytes.
std::vector<std::uint8_t> cipherTextOf(std::uint32_t length) {
  const std::vector<std::uint8_t> raw = pattern(length);
  std::vector<std::uint8_t> crypt(provider::paddedLength(length));
  std::uint32_t cryptLen = 0;
  // On success the vector is exactly as long as the ciphertext, so callers use its size and
  // cryptLen is not needed further.
  if (!evpCipher(true, raw.data(), length, crypt.data(), cryptLen)) {
    // An empty result marks the failure, since a padded ciphertext has at least 16 bytes.
    crypt.clear();
  }
  return crypt;
}

void BM_decryptData(benchmark::State& state) {
  const std::vector<std::uint8_t> crypt = cipherTextOf(static_cast<std::uint32_t>(state.range(0)));
  const auto cryptLen = static_cast<std::uint32_t>(crypt.size());
  // As long as the ciphertext, not the plaintext: decryptData first copies all of its input here
  // and refuses a smaller capacity, so even 4 plaintext bytes need 16.
  std::vector<std::uint8_t> raw(cryptLen);
  StatusCode status = STATUS_OK;
  for ([[maybe_unused]] auto _ : state) {
    std::uint32_t rawLen = 0;
    if (!decryptData(crypt.data(), cryptLen, kKey, raw.data(), cryptLen, rawLen, status)) {
      state.SkipWithError("decryptData failed");
      break;
    }
    benchmark::DoNotOptimize(raw.data());
  }
  setThroughput(state);
}

void BM_EvpDecrypt(benchmark::State& state) {
  const std::vector<std::uint8_t> crypt = cipherTextOf(static_cast<std::uint32_t>(state.range(0)));
  const auto cryptLen = static_cast<std::uint32_t>(crypt.size());
  std::vector<std::uint8_t> raw(cryptLen);
  for ([[maybe_unused]] auto _ : state) {
    std::uint32_t rawLen = 0;
    if (!evpCipher(false, crypt.data(), cryptLen, raw.data(), rawLen)) {
      state.SkipWithError("EVP decryption failed");
      break;
    }
    benchmark::DoNotOptimize(raw.data());
  }
  setThroughput(state);
}

// Applied to all six benchmarks, so both sides of a pair see the same plaintext sizes: 4, 16384
// and 1048576 bytes, read back through state.range(0).
void sizes(benchmark::internal::Benchmark* bench) { bench->Arg(4)->Arg(16 << 10)->Arg(1 << 20); }

}  // namespace

// Benchmarks run in the order of registration by default, so each layer function stands directly
// before its EVP counterpart.
BENCHMARK(BM_createAesKey)->Apply(sizes);
BENCHMARK(BM_EvpDigest)->Apply(sizes);
BENCHMARK(BM_encryptData)->Apply(sizes);
BENCHMARK(BM_EvpEncrypt)->Apply(sizes);
BENCHMARK(BM_decryptData)->Apply(sizes);
BENCHMARK(BM_EvpDecrypt)->Apply(sizes);

BENCHMARK_MAIN();
