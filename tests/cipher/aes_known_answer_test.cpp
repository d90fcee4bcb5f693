// AES-128-CBC with PKCS#5 padding on the platform's backend, against public
// known answers. The vectors carry their own IVs, so these drive the
// provider layer directly instead of encryptData/decryptData.
#include "cipher/aes_cipher.h"
#include "cipher/crypto_provider.h"
#include "cipher/key_blob.h"
#include "cipher/provider_context.h"
#include "tests/cipher/vector_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using vectors::Bytes;
using vectors::fromHex;
using vectors::toHex;

constexpr std::size_t kBlock = 16;

// A provider context with one imported AES-128 key set to CBC with the
// given IV and PKCS#5 padding; both handles freed on scope exit.
class ProviderKey {
 public:
  ProviderKey(const Bytes& keyBytes, const Bytes& iv) {
    if (keyBytes.size() != kAesKeySize || iv.size() != kBlock) {
      ADD_FAILURE() << "key or IV of the wrong size";
      return;
    }
    if (!acquireProviderContext(context_)) {
      ADD_FAILURE() << "no provider context";
      return;
    }
    AesKey key{};
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    const KeyBlob blob = buildKeyBlob(key);
    const std::uint32_t mode = provider::kModeCbc;
    const std::uint32_t padding = provider::kPaddingPkcs5;
    ok_ =
        provider::importKey(context_, blob.data(), static_cast<std::uint32_t>(blob.size()), key_) &&
        provider::setKeyParam(key_, provider::KeyParam::mode,
                              reinterpret_cast<const std::uint8_t*>(&mode)) &&
        provider::setKeyParam(key_, provider::KeyParam::iv, iv.data()) &&
        provider::setKeyParam(key_, provider::KeyParam::padding,
                              reinterpret_cast<const std::uint8_t*>(&padding));
    EXPECT_TRUE(ok_) << "key set-up failed";
  }
  ~ProviderKey() {
    if (key_ != 0) {
      EXPECT_TRUE(provider::destroyKey(key_));
    }
    if (context_ != 0) {
      EXPECT_TRUE(provider::releaseContext(context_));
    }
  }
  ProviderKey(const ProviderKey&) = delete;
  ProviderKey& operator=(const ProviderKey&) = delete;

  bool ok() const { return ok_; }
  provider::KeyHandle handle() const { return key_; }

 private:
  bool ok_ = false;
  provider::ContextHandle context_ = 0;
  provider::KeyHandle key_ = 0;
};

// One whole message, in place, with room for the padding block.
std::optional<Bytes> encryptCbc(const Bytes& key, const Bytes& iv, const Bytes& plain) {
  const ProviderKey session(key, iv);
  if (!session.ok()) {
    return std::nullopt;
  }
  Bytes data(plain.size() + kBlock);
  std::copy(plain.begin(), plain.end(), data.begin());
  auto length = static_cast<std::uint32_t>(plain.size());
  if (!provider::encrypt(session.handle(), true, data.data(), length,
                         static_cast<std::uint32_t>(data.size()))) {
    return std::nullopt;
  }
  data.resize(length);
  return data;
}

// Empty when the provider refuses the ciphertext (length or padding).
std::optional<Bytes> decryptCbc(const Bytes& key, const Bytes& iv, const Bytes& cipher) {
  const ProviderKey session(key, iv);
  if (!session.ok()) {
    return std::nullopt;
  }
  Bytes data(std::max(cipher.size(), kBlock));  // never a null pointer, also for 0 bytes
  std::copy(cipher.begin(), cipher.end(), data.begin());
  auto length = static_cast<std::uint32_t>(cipher.size());
  if (!provider::decrypt(session.handle(), true, data.data(), length)) {
    return std::nullopt;
  }
  data.resize(length);
  return data;
}

std::string hexOr(const std::optional<Bytes>& bytes) {
  return bytes ? toHex(*bytes) : std::string("(refused)");
}

TEST(AesCbcPkcs5KnownAnswers, WycheproofAes128ValidBothWaysInvalidRefused) {
  const auto file = vectors::readWycheproof(vectors::dataFile("aes_cbc_pkcs5_test.json"));
  ASSERT_EQ(static_cast<int>(file.cases.size()), file.numberOfTests);

  int valid = 0;
  int invalid = 0;
  for (const auto& c : file.cases) {
    if (c.keySize != 128) {
      continue;
    }
    SCOPED_TRACE("tcId " + std::to_string(c.tcId) + ": " + c.comment);
    const Bytes key = fromHex(c.key);
    const Bytes iv = fromHex(c.iv);
    if (c.result == "valid") {
      ++valid;
      EXPECT_EQ(hexOr(encryptCbc(key, iv, fromHex(c.msg))), c.ct);
      EXPECT_EQ(hexOr(decryptCbc(key, iv, fromHex(c.ct))), c.msg);
    } else if (c.result == "invalid") {
      ++invalid;
      EXPECT_EQ(hexOr(decryptCbc(key, iv, fromHex(c.ct))), "(refused)");
    } else {
      ADD_FAILURE() << "unexpected result " << c.result;
    }
  }
  EXPECT_GT(valid, 0);
  EXPECT_GT(invalid, 0);
}

// The files' vectors have no padding. With PKCS#5 a full padding block
// follows their ciphertext: the encryption of sixteen 0x10 bytes chained
// from the last ciphertext block.
Bytes paddingBlock(const Bytes& key, const Bytes& cipher) {
  const Bytes lastBlock(cipher.end() - static_cast<std::ptrdiff_t>(kBlock), cipher.end());
  const auto chained = encryptCbc(key, lastBlock, Bytes(kBlock, 0x10));
  if (!chained) {
    ADD_FAILURE() << "no padding block";
    return {};
  }
  return Bytes(chained->begin(), chained->begin() + static_cast<std::ptrdiff_t>(kBlock));
}

// Every vector both ways, whichever section lists it.
void checkNistFile(const std::string& name, std::size_t records) {
  const auto vectorsRead = vectors::readRsp(vectors::dataFile(name));
  ASSERT_EQ(vectorsRead.size(), records);

  for (const auto& v : vectorsRead) {
    SCOPED_TRACE(v.section + " COUNT = " + v.at("COUNT"));
    ASSERT_TRUE(v.section == "ENCRYPT" || v.section == "DECRYPT");
    const Bytes key = fromHex(v.at("KEY"));
    const Bytes iv = fromHex(v.at("IV"));
    const Bytes plain = fromHex(v.at("PLAINTEXT"));
    const Bytes cipher = fromHex(v.at("CIPHERTEXT"));
    ASSERT_EQ(plain.size(), cipher.size());
    ASSERT_EQ(cipher.size() % kBlock, 0u);
    ASSERT_FALSE(cipher.empty());
    const Bytes padding = paddingBlock(key, cipher);

    Bytes padded = cipher;
    padded.insert(padded.end(), padding.begin(), padding.end());
    EXPECT_EQ(hexOr(encryptCbc(key, iv, plain)), toHex(padded));
    EXPECT_EQ(hexOr(decryptCbc(key, iv, padded)), toHex(plain));
  }
}

TEST(AesCbcPkcs5KnownAnswers, NistGfsboxAes128WithAPaddingBlock) {
  checkNistFile("CBCGFSbox128.rsp", 14);  // 7 encrypt + 7 decrypt
}

TEST(AesCbcPkcs5KnownAnswers, NistMultiBlockAes128WithAPaddingBlock) {
  checkNistFile("CBCMMT128.rsp", 20);  // 10 encrypt + 10 decrypt
}

}  // namespace
