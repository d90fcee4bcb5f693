// encryptData and decryptData on the platform's backend at the limits of
// their 32-bit lengths. Inputs are read-only pages of zeros, which cost no
// memory; every output buffer ends at a page that faults when touched.
// Tests that write gigabytes are skipped where the memory is not free.
#include "cipher/aes_cipher.h"
#include "tests/support/error_lines.h"
#include "tests/support/large_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test_support::LargeMapping;

constexpr AesKey kKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                         0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint32_t kLengthPreset = 0xdeadbeef;

struct Outcome {
  bool ok = false;
  StatusCode status = 0x5a5a;
  std::uint32_t length = kLengthPreset;
  Lines lines;
};

using Operation = decltype(&encryptData);

Outcome run(Operation operation, const LargeMapping& in, const LargeMapping& out) {
  Outcome outcome;
  testing::internal::CaptureStderr();
  outcome.ok = operation(in.data(), static_cast<std::uint32_t>(in.size()), kKey, out.data(),
                         static_cast<std::uint32_t>(out.size()), outcome.length, outcome.status);
  outcome.lines = test_support::errorLines(testing::internal::GetCapturedStderr());
  return outcome;
}

// Why a test that writes `bytes` cannot run here, or empty when it can.
std::string shortOfMemory(std::uint64_t bytes) {
  const std::uint64_t available = test_support::availableMemory();
  // Room to spare for the rest of the machine.
  if (available < bytes + 2 * kGiB) {
    return "needs " + std::to_string((bytes + 2 * kGiB) >> 20) + " MiB of free memory, " +
           std::to_string(available >> 20) + " MiB available";
  }
  return std::string();
}

bool allZero(const std::uint8_t* data, std::uint64_t size) {
  static const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - done));
    if (std::memcmp(data + done, zeros.data(), chunk) != 0) {
      return false;
    }
    done += chunk;
  }
  return true;
}

Bytes lastBytes(const LargeMapping& buffer, std::uint32_t length, std::uint32_t count) {
  return Bytes(buffer.data() + length - count, buffer.data() + length);
}

TEST(LargeBuffersOnTheBackend, ResultThatDoesNotFitIsRefusedAlsoWhereItsLengthWraps) {
  struct Case {
    std::uint32_t rawLen;
    std::uint32_t capacity;
  };
  // Padded to 2^32, which wraps to 0 in 32 bits; and one byte short at the
  // int limit of EVP.
  const std::vector<Case> cases = {
      {0xfffffff0, 0xffffffff},
      {0xfffffff8, 0xffffffff},
      {0xffffffff, 0xffffffff},
      {0x7ffffff8, 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rawLen " + std::to_string(c.rawLen) + " into " + std::to_string(c.capacity));
    const LargeMapping raw(c.rawLen, LargeMapping::Access::readOnly);
    const LargeMapping crypt(c.capacity, LargeMapping::Access::readWrite);
    if (!raw.valid() || !crypt.valid()) {
      GTEST_SKIP() << "no address space for two 4 GiB mappings";
    }

    const Outcome outcome = run(encryptData, raw, crypt);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.status, STATUS_CRYPTO_ERROR);
    EXPECT_EQ(outcome.lines, Lines{});
    EXPECT_EQ(outcome.length, 0u);
  }
}

// Encrypts `rawLen` zero bytes into `crypt`, a buffer of exactly the padded
// length, and checks its last two blocks against what `openssl enc
// -aes-128-cbc` gives for as many zero bytes under key and IV 00 01 .. 0f:
// they depend on every block before them.
void encryptZerosInto(const LargeMapping& crypt, std::uint32_t rawLen, const Bytes& lastBlocks) {
  const LargeMapping raw(rawLen, LargeMapping::Access::readOnly);
  ASSERT_TRUE(raw.valid() && crypt.valid());
  const auto cryptLen = static_cast<std::uint32_t>(crypt.size());

  const Outcome encrypted = run(encryptData, raw, crypt);
  ASSERT_TRUE(encrypted.ok);
  EXPECT_EQ(encrypted.status, STATUS_OK);
  EXPECT_EQ(encrypted.lines, Lines{});
  ASSERT_EQ(encrypted.length, cryptLen);
  EXPECT_EQ(lastBytes(crypt, cryptLen, 32), lastBlocks);
}

TEST(LargeBuffersOnTheBackend, InputPastTheIntLimitEncryptsAndDecryptsBackInExactBuffers) {
  constexpr std::uint32_t kRawLen = 0x7ffffff8;
  constexpr std::uint32_t kCryptLen = 0x80000000;
  const std::string missing = shortOfMemory(2 * std::uint64_t{kCryptLen});
  if (!missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const LargeMapping crypt(kCryptLen, LargeMapping::Access::readWrite);
  ASSERT_NO_FATAL_FAILURE(encryptZerosInto(
      crypt, kRawLen, {0xf7, 0xca, 0xc3, 0xbd, 0xe9, 0xef, 0xe6, 0x8c, 0xcf, 0x80, 0x87,
                       0x91, 0x9e, 0xbf, 0xa9, 0xc4, 0x50, 0x67, 0xc5, 0x5d, 0x66, 0x1b,
                       0x24, 0xc0, 0x6f, 0x7d, 0x20, 0x84, 0xdb, 0xe5, 0x39, 0x7a}));

  const LargeMapping decrypted(kCryptLen, LargeMapping::Access::readWrite);
  ASSERT_TRUE(decrypted.valid());
  const Outcome back = run(decryptData, crypt, decrypted);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.status, STATUS_OK);
  EXPECT_EQ(back.lines, Lines{});
  ASSERT_EQ(back.length, kRawLen);
  EXPECT_TRUE(allZero(decrypted.data(), kRawLen));
}

TEST(LargeBuffersOnTheBackend, LongestInputTheLengthsAllowEncryptsIntoAnExactBuffer) {
  constexpr std::uint32_t kCryptLen = 0xfffffff0;
  const std::string missing = shortOfMemory(kCryptLen);
  if (!missing.empty()) {
    GTEST_SKIP() << missing;
  }
  const LargeMapping crypt(kCryptLen, LargeMapping::Access::readWrite);
  encryptZerosInto(crypt, 0xffffffef,
                   {0xc7, 0xdd, 0xad, 0xaf, 0x22, 0x56, 0x09, 0x8a, 0x04, 0xc8, 0x97,
                    0x94, 0xba, 0x21, 0xe4, 0x0b, 0x7b, 0x5b, 0xdf, 0x06, 0x43, 0xa0,
                    0xca, 0x76, 0x76, 0xb5, 0xe7, 0x10, 0xea, 0x95, 0x71, 0x13});
}

}  // namespace
