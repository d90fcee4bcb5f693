// The known-answer checks wipe the key they derive and both cipher buffers,
// also when an answer is wrong, seen through a recording secureWipe over the
// scripted provider.
#include "driver/known_answer.h"

#include "tests/support/fake_provider.h"
#include "tests/support/recording_wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Whether some wipe cleared `size` bytes that began with `prefix`.
bool wasWiped(std::size_t size, const std::string& prefix) {
  const auto& wiped = wipe_record::wiped();
  return std::any_of(wiped.begin(), wiped.end(), [&](const std::string& bytes) {
    return bytes.size() == size && bytes.compare(0, prefix.size(), prefix) == 0;
  });
}

TEST(KnownAnswerWipe, DerivedKeyAndBothBuffersAreWipedWhetherTheAnswersAgreeOrNot) {
  // The even bytes of SHA-256("abc"), and of the fake's toy digest 00 .. 1f.
  const std::string publishedKey("\xba\x16\x8f\xcf\x41\x40\x5d\x22\xb0\x61\x96\x7a\xb4\xff\xf2\x15",
                                 16);
  std::string toyKey;
  for (int i = 0; i < 32; i += 2) {
    toyKey += static_cast<char>(i);
  }
  // What the encryption gave, and what the decryption gave back.
  const std::string ciphertext("\x69\xc4\xe0\xd8\x6a\x7b\x04\x30\xd8\xcd\xb7\x80\x70\xb4\xc5\x5a",
                               16);
  const std::string fedIn("\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0", 16);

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
  }
}

}  // namespace
