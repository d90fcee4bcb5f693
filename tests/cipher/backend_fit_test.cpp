// The backend's own length checks, called through the provider functions
// directly rather than behind encryptData's. Every refused call gets a
// buffer that faults when touched, so a backend without its check fails
// the test at once instead of writing anywhere. No backend header is
// included: the same source runs against every backend.
#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"
#include "cipher/key_import.h"
#include "tests/support/large_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using test_support::LargeMapping;

constexpr AesKey kKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                         0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// A key set up as the cipher layer sets it up: CBC, the fixed IV, PKCS#5.
class BackendFit : public ::testing::Test {
 protected:
  void SetUp() override {
    StatusCode status = STATUS_OK;
    ASSERT_TRUE(importAesKey(kKey, handles_, status));
  }
  void TearDown() override {
    StatusCode status = STATUS_OK;
    EXPECT_TRUE(releaseAesKey(handles_, status));
  }

  CipherHandles handles_;
  // Only a page that may not be touched.
  const LargeMapping untouchable_{0, LargeMapping::Access::readOnly};
};

TEST_F(BackendFit, EncryptionRefusesAResultThatDoesNotFitBeforeTouchingTheData) {
  struct Case {
    std::uint32_t dataLength;
    std::uint32_t bufferLength;
  };
  // Padded lengths of 2^32 (0 in 32 bits) and just above what the buffer
  // holds, near 2^32, at the int limit and for one block.
  const std::vector<Case> cases = {
      {0xfffffff0, 0xffffffff},
      {0xffffffff, 0xffffffff},
      {0xfffffff0, 0xfffffff0},
      {0xffffffe0, 0xffffffef},
      {0x7ffffff0, 0x7fffffff},
      {0x7fffffff, 0x7fffffff},
      {16, 31},
      {15, 15},
      {0, 15},
  };
  ASSERT_TRUE(untouchable_.valid());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataLength) + " bytes into " + std::to_string(c.bufferLength));
    std::uint32_t length = c.dataLength;
    EXPECT_FALSE(
        provider::encrypt(handles_.hKey, true, untouchable_.data(), length, c.bufferLength));
  }
}

TEST_F(BackendFit, EncryptionAcceptsAResultThatJustFits) {
  for (const std::uint32_t dataLength : {0u, 15u, 16u, 47u}) {
    SCOPED_TRACE(std::to_string(dataLength) + " bytes");
    const auto padded = static_cast<std::uint32_t>(provider::paddedLength(dataLength));
    std::vector<std::uint8_t> buffer(padded, 0x5a);
    std::uint32_t length = dataLength;
    EXPECT_TRUE(provider::encrypt(handles_.hKey, true, buffer.data(), length, padded));
    EXPECT_EQ(length, padded);
  }
}

TEST_F(BackendFit, DecryptionRefusesWhatIsNotWholeBlocksBeforeTouchingTheData) {
  ASSERT_TRUE(untouchable_.valid());
  for (const std::uint32_t dataLength :
       {0u, 1u, 15u, 17u, 31u, 0x7fffffffu, 0xfffffff1u, 0xfffffffeu, 0xffffffffu}) {
    SCOPED_TRACE(std::to_string(dataLength) + " bytes");
    std::uint32_t length = dataLength;
    EXPECT_FALSE(provider::decrypt(handles_.hKey, true, untouchable_.data(), length));
  }
}

}  // namespace
