// The known-answer checks wipe the key they derive and both cipher buffers,
// also when an answer is wrong, seen through a recording secureWipe over the
// scripted provider.
#include "driver/known_answer.h"

#include "cipher/aes_cipher.h"
#include "driver/published_answers.h"
#include "tests/support/fake_provider.h"
#include "tests/support/recording_wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fake = test_support::fake;
namespace wipe_record = test_support::wipe_record;

namespace {

// Whether some wipe cleared `size` bytes that began with `prefix`.
bool wasWiped(std::size_t size, const std::string& prefix) {
  const auto& wiped = wipe_record::wiped();
  return std::any_of(wiped.begin(), wiped.end(), [&](const std::string& bytes) {
    return bytes.size() == size && bytes.compare(0, prefix.size(), prefix) == 0;
  });
}

TEST(KnownAnswerWipe, DerivedKeyAndBothBuffersAreWipedWhetherTheAnswersAgreeOrNot) {
  const auto text = [](const auto& bytes) { return std::string(bytes.begin(), bytes.end()); };
  // The key derived from the published message, and from the fake's toy
  // digest 00 .. 1f.
  const std::string publishedKey = text(published::kHashKey);
  std::string toyKey;
  for (int i = 0; i < 32; i += 2) {
    toyKey += static_cast<char>(i);
  }
  // What the encryption gave, and what the decryption gave back.
  const std::string ciphertext = text(published::kCipherCiphertext);
  const std::string fedIn = text(published::kCipherInput);

  struct Path {
    const char* name;
    std::function<void()> script;
    std::string key;
    bool testOk;
  };
  const std::vector<Path> paths = {
      {"answers agree", [] {}, publishedKey, true},
      {"hash gives another digest", [] { fake::withholdKnownAnswer(fake::KnownAnswer::sha256); },
       toyKey, false},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    fake::reset();
    fake::planSessions({fake::Session::hashCheck, fake::Session::cipherCheckEncryption,
                        fake::Session::cipherCheckDecryption});
    wipe_record::reset();
    path.script();
    StatusCode status = STATUS_OK;
    bool testOk = true;

    testing::internal::CaptureStderr();
    runKnownAnswerChecks(status, testOk);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(testOk, path.testOk);
    EXPECT_TRUE(wasWiped(16, path.key));
    EXPECT_TRUE(wasWiped(32, ciphertext));
    EXPECT_TRUE(wasWiped(32, fedIn));
    EXPECT_EQ(fake::planDeviation(), "");
  }
}

}  // namespace
