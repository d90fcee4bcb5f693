// SHA-256 and key derivation on the platform's backend. No backend header
// is included: the same source runs against every backend.
#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"
#include "cipher/provider_context.h"
#include "tests/cipher/vector_files.h"
#include "tests/support/error_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using vectors::Bytes;

// A provider context with one SHA-256 hash object, both freed on scope exit.
class HashSession {
 public:
  HashSession() {
    ok_ = acquireProviderContext(context_) && provider::createSha256Hash(context_, hash_);
  }
  ~HashSession() {
    if (hash_ != 0) {
      EXPECT_TRUE(provider::destroyHash(hash_));
    }
    if (context_ != 0) {
      EXPECT_TRUE(provider::releaseContext(context_));
    }
  }
  HashSession(const HashSession&) = delete;
  HashSession& operator=(const HashSession&) = delete;

  bool ok() const { return ok_; }
  provider::HashHandle hash() const { return hash_; }

 private:
  bool ok_ = false;
  provider::ContextHandle context_ = 0;
  provider::HashHandle hash_ = 0;
};

// Hashes `message` in one call, as createAesKey does; empty on failure.
Bytes sha256(const Bytes& message) {
  const HashSession session;
  if (!session.ok()) {
    ADD_FAILURE() << "no hash object";
    return {};
  }
  static const std::uint8_t kNothing = 0;  // a valid pointer for the empty message
  if (!provider::hashData(session.hash(), message.empty() ? &kNothing : message.data(),
                          static_cast<std::uint32_t>(message.size()))) {
    ADD_FAILURE() << "hashData failed";
    return {};
  }
  std::uint32_t length = 0;
  if (!provider::getHashValue(session.hash(), nullptr, length)) {
    ADD_FAILURE() << "length query failed";
    return {};
  }
  EXPECT_EQ(length, 32u);
  Bytes digest(32);
  length = static_cast<std::uint32_t>(digest.size());
  if (!provider::getHashValue(session.hash(), digest.data(), length)) {
    ADD_FAILURE() << "reading the digest failed";
    return {};
  }
  EXPECT_EQ(length, 32u);
  return digest;
}

TEST(Sha256KnownAnswers, ShortMessagesThroughTheProviderCalls) {
  const auto records = vectors::readRsp(vectors::dataFile("SHA256ShortMsg.rsp"));
  ASSERT_EQ(records.size(), 65u);  // Len 0 to 512 bits in steps of 8

  for (const auto& record : records) {
    const std::string len = record.at("Len");
    SCOPED_TRACE("Len = " + len);
    const unsigned long bits = std::stoul(len);
    ASSERT_EQ(bits % 8, 0u);
    Bytes message = vectors::fromHex(record.at("Msg"));
    ASSERT_GE(message.size(), bits / 8);
    message.resize(bits / 8);  // the file writes the empty message as "00"

    EXPECT_EQ(vectors::toHex(sha256(message)), vectors::toHex(vectors::fromHex(record.at("MD"))));
  }
}

TEST(CreateAesKeyOnTheBackend, KeyIsTheEvenBytesOfTheSha256OfThePassPhraseBytes) {
  struct Case {
    const char* name;
    std::string phrase;
    AesKey key;
  };
  const std::vector<Case> cases = {
      // SHA-256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
      {"empty pass phrase",
       "",
       {0xe3, 0xc4, 0x98, 0x1c, 0x9a, 0xf4, 0x99, 0xb9, 0x27, 0x41, 0x64, 0x93, 0xa4, 0x99, 0x78,
        0xb8}},
      // "été" in UTF-8: bd010c64132bf5cae8aea89f6762515727dcf68a5dd1de813c87f50a16c4513c
      {"bytes above 0x7f, UTF-8",
       "\xc3\xa9t\xc3\xa9",
       {0xbd, 0x0c, 0x13, 0xf5, 0xe8, 0xa8, 0x67, 0x51, 0x27, 0xf6, 0x5d, 0xde, 0x3c, 0xf5, 0x16,
        0x51}},
      // The same text in Latin-1 gives another key:
      // b14ed7ac1430134c534d5e55402093255b8df6d86379d39f506faffbb10d26b2
      {"bytes above 0x7f, Latin-1",
       "\xe9t\xe9",
       {0xb1, 0xd7, 0x14, 0x13, 0x53, 0x5e, 0x40, 0x93, 0x5b, 0xf6, 0x63, 0xd3, 0x50, 0xaf, 0xb1,
        0x26}},
      // "pass\0phrase", 11 bytes:
      // 4af4ea5f82f738e3cac2c513379a59d44cb19be7ce52849d702f6249d2ee3a7a
      {"embedded NUL",
       std::string("pass\0phrase", 11),
       {0x4a, 0xea, 0x82, 0x38, 0xca, 0xc5, 0x37, 0x59, 0x4c, 0x9b, 0xce, 0x84, 0x70, 0x62, 0xd2,
        0x3a}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AesKey key{};
    StatusCode status = STATUS_BAD_ARGUMENT;

    testing::internal::CaptureStderr();
    const bool ok = createAesKey(c.phrase, key, status);
    const auto lines = test_support::errorLines(testing::internal::GetCapturedStderr());

    EXPECT_TRUE(ok);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(key, c.key);
  }
}

}  // namespace
