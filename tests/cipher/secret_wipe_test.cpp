// The pass-phrase copy, the digest and the key blob are wiped on every path,
// seen through a recording secureWipe over the scripted provider.
#include "cipher/aes_cipher.h"
#include "tests/support/fake_provider.h"
#include "tests/support/recording_wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake = test_support::fake;
namespace wipe_record = test_support::wipe_record;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares whole recorded entries, so a wipe that covered only part of `bytes`, or a larger range
// around them, does not count.
bool wasWiped(const std::string& bytes) {
  const auto& wiped = wipe_record::wiped();
  return std::find(wiped.begin(), wiped.end(), bytes) != wiped.end();
}

// What the fake's digest read delivers: 00 01 .. 1f.
std::string fakeDigest() {
  // Appended byte by byte because the first byte is 0, which would end a string made from a plain
  // C literal at once.
  std::string digest;
  for (int i = 0; i < 32; ++i) {
    digest += static_cast<char>(i);
  }
  return digest;
}

struct Path {
  const char* name;
  std::function<void()> script;
  // Whether the path gets as far as reading the digest. Only then is a digest wipe expected; a
  // failed release comes after the read, so it counts as true.
  bool digestRead;
};

class SecretWipe : public testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    wipe_record::reset();
  }
};

TEST_F(SecretWipe, CreateAesKeyWipesThePassPhraseCopyOnEveryPathAndTheDigestOnceRead) {
  using fake::Call;
  const std::vector<Path> paths = {
      {"derivation succeeds", [] {}, true},
      {"no context", [] { fake::failAlways(Call::acquireContext); }, false},
      {"hashing fails", [] { fake::failCall(Call::hashData); }, false},
      {"context cannot be released", [] { fake::failCall(Call::releaseContext); }, true},
  };
  // Short enough for an in-place string and long enough for a heap one.
  for (const std::string& phrase : {std::string("p\xe4ss"), std::string(64, 'P')}) {
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", pass phrase of " + std::to_string(phrase.size()));
      // SetUp runs once per test, not once per path. Without a reset here, a wipe recorded for an
      // earlier path could satisfy wasWiped for this one.
      fake::reset();
      wipe_record::reset();
      path.script();
      AesKey key{};
      StatusCode status = STATUS_OK;

      // Capturing keeps the error lines of the failing paths out of the test's own output. The
      // text is dropped, and the result of the call is not checked: only the wipes matter here.
      testing::internal::CaptureStderr();
      createAesKey(phrase, key, status);
      testing::internal::GetCapturedStderr();

      EXPECT_TRUE(wasWiped(phrase));
      if (path.digestRead) {
        EXPECT_TRUE(wasWiped(fakeDigest()));
      }
    }
  }
}

TEST_F(SecretWipe, EachCipherCallWipesItsKeyBlobAlsoWhenTheImportFails) {
  const AesKey key = {0x3c, 0x4f, 0xcf, 0x09, 0x88, 0x15, 0xf7, 0xab,
                      0xa6, 0xd2, 0xae, 0x28, 0x16, 0x15, 0x7e, 0x2b};
  struct ImportPath {
    const char* name;
    std::function<void()> script;
  };
  const std::vector<ImportPath> paths = {
      {"import succeeds", [] {}},
      {"import fails", [] { fake::failCall(fake::Call::importKey); }},
  };
  for (const bool encrypting : {true, false}) {
    for (const ImportPath& path : paths) {
      SCOPED_TRACE(std::string(encrypting ? "encryptData: " : "decryptData: ") + path.name);
      fake::reset();
      wipe_record::reset();
      path.script();
      // 16 bytes are a whole block, so padding adds another and encryption needs all 32 bytes of
      // `out`.
      const Bytes in(16, 0x00);
      Bytes out(32);
      std::uint32_t length = 0;
      StatusCode status = STATUS_OK;

      testing::internal::CaptureStderr();
      if (encrypting) {
        encryptData(in.data(), 16, key, out.data(), 32, length, status);
      } else {
        decryptData(in.data(), 16, key, out.data(), 32, length, status);
      }
      testing::internal::GetCapturedStderr();

      const Bytes& blob = fake::lastKeyBlob();
      // Asserted before the lookup, so that a blob of the wrong size ends the test instead of
      // being searched for in the record.
      ASSERT_EQ(blob.size(), 28u);
      EXPECT_TRUE(wasWiped(std::string(blob.begin(), blob.end())));
    }
  }
}

}  // namespace
