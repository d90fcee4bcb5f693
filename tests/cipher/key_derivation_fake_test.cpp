// createAesKey over the scripted provider: every failure path with its lines
// and clean-up, the retry of the acquisition, and exactly what is hashed.
#include "cipher/aes_cipher.h"
#include "tests/support/error_lines.h"
#include "tests/support/fake_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fake = test_support::fake;

namespace {

using Lines = std::vector<std::string>;

// Takes head by value and extends that copy, so the shared constants below stay unchanged when
// expected logs are put together.
Lines operator+(Lines head, const Lines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Whatever the key held before the call; a write of any byte shows.
constexpr AesKey kUntouched = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee,
                               0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
// The fake digest is 00 01 .. 1f; the key is its bytes at even positions.
constexpr AesKey kFromFakeDigest = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0e,
                                    0x10, 0x12, 0x14, 0x16, 0x18, 0x1a, 0x1c, 0x1e};

// Its six bytes are why the expected logs say "hashData(6)"; a phrase of another length means
// changing those entries too.
const std::string kPhrase = "secret";
// The provider calls of a derivation of kPhrase up to the clean-up.
const Lines kDerivation = {"acquireContext(0)", "createSha256Hash", "hashData(6)",
                           "getHashValue(length)", "getHashValue(32)"};
// The hash object is freed before the context it was created in.
const Lines kCleanUp = {"destroyHash", "releaseContext"};

// Everything one createAesKey call leaves behind, gathered so that the checks can run after the
// capture of standard error has ended.
struct Derivation {
  bool ok = false;
  // Preset to a value that createAesKey never leaves, so a missing write shows.
  StatusCode status = STATUS_BAD_ARGUMENT;
  AesKey key = kUntouched;
  Lines lines;
};

// Standard error is captured around the call alone, and the capture is closed before any
// expectation can print.
Derivation derive(const std::string& phrase) {
  Derivation run;
  testing::internal::CaptureStderr();
  run.ok = createAesKey(phrase, run.key, run.status);
  run.lines = test_support::errorLines(testing::internal::GetCapturedStderr());
  return run;
}

// A failed free leaves its handle held in the fake; everything else must
// have been freed.
int failedFrees(const Lines& calls) {
  // Gives the number of handles that may remain held: a log ending in "destroyHash -> fail",
  // "releaseContext -> fail" yields 2, a clean one 0.
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call == "destroyHash -> fail" || call == "releaseContext -> fail";
  }));
}

class CreateAesKeyFake : public testing::Test {
 protected:
  // Runs once per test, not once per case, so the loops below reset the fake again for every case.
  void SetUp() override { fake::reset(); }
};

// One table row: a script that sets up the fake, and what a derivation under that script must
// produce.
struct Scripted {
  std::string name;
  std::function<void()> script;
  Lines lines;      // on standard error, in order
  bool keyWritten;  // false: the key keeps what it held
  Lines calls;      // provider calls, in order
};

// A failed free counts as a failure of the whole call, even after a good derivation: the result is
// false with STATUS_CRYPTO_ERROR, yet the key has already been written. Failures before the digest
// is read leave the key alone. Clean-up frees just what was taken, so a failed createSha256Hash is
// followed by releaseContext without destroyHash.
TEST_F(CreateAesKeyFake, EachFailureReportsItsLinesAndStillFreesWhatWasTaken) {
  using fake::Call;
  // Not const, because the digest-length cases are appended below.
  std::vector<Scripted> cases = {
      {"every acquisition fails",
       [] { fake::failAlways(Call::acquireContext); },
       {"CryptAcquireContext error"},
       false,
       {"acquireContext(0) -> fail", "acquireContext(8) -> fail", "acquireContext(0) -> fail"}},
      {"hash object cannot be created",
       [] { fake::failCall(Call::createSha256Hash); },
       {"CryptCreateHash error"},
       false,
       {"acquireContext(0)", "createSha256Hash -> fail", "releaseContext"}},
      {"retried acquisition, then hash object cannot be created",
       [] {
         // Occurrence 0 is the first attempt, so the second one succeeds and the context it took
         // must still be released.
         fake::failCall(Call::acquireContext, 0);
         fake::failCall(Call::createSha256Hash);
       },
       {"CryptCreateHash error"},
       false,
       {"acquireContext(0) -> fail", "acquireContext(8)", "createSha256Hash -> fail",
        "releaseContext"}},
      {"hashing fails",
       [] { fake::failCall(Call::hashData); },
       {"CryptHashData error"},
       false,
       Lines{"acquireContext(0)", "createSha256Hash", "hashData(6) -> fail"} + kCleanUp},
      {"digest-length query fails",
       [] { fake::failCall(Call::getHashValue, 0); },
       {"CryptGetHashParam error"},
       false,
       Lines{"acquireContext(0)", "createSha256Hash", "hashData(6)",
             "getHashValue(length) -> fail"} +
           kCleanUp},
      {"reading the digest fails",
       [] { fake::failCall(Call::getHashValue, 1); },
       {"CryptGetHashParam error"},
       false,
       Lines{"acquireContext(0)", "createSha256Hash", "hashData(6)", "getHashValue(length)",
             "getHashValue(32) -> fail"} +
           kCleanUp},
      {"hash object cannot be destroyed after a good derivation",
       [] { fake::failCall(Call::destroyHash); },
       {"CryptDestroyHash error"},
       true,
       kDerivation + Lines{"destroyHash -> fail", "releaseContext"}},
      {"context cannot be released after a good derivation",
       [] { fake::failCall(Call::releaseContext); },
       {"CryptReleaseContext error"},
       true,
       kDerivation + Lines{"destroyHash", "releaseContext -> fail"}},
      {"neither hash object nor context can be freed",
       [] {
         // The failure to destroy the hash object must not stop the release of the context; both
         // are tried and both are reported, in that order.
         fake::failCall(Call::destroyHash);
         fake::failCall(Call::releaseContext);
       },
       {"CryptDestroyHash error", "CryptReleaseContext error"},
       true,
       kDerivation + Lines{"destroyHash -> fail", "releaseContext -> fail"}},
      {"hashing fails and the context cannot be released",
       [] {
         // The original error is reported first and the clean-up error after it.
         fake::failCall(Call::hashData);
         fake::failCall(Call::releaseContext);
       },
       {"CryptHashData error", "CryptReleaseContext error"},
       false,
       {"acquireContext(0)", "createSha256Hash", "hashData(6) -> fail", "destroyHash",
        "releaseContext -> fail"}},
      {"digest-length query fails and the hash object cannot be destroyed",
       [] {
         // Occurrence 0 is the length query, so the digest is never read and the key stays
         // untouched.
         fake::failCall(Call::getHashValue, 0);
         fake::failCall(Call::destroyHash);
       },
       {"CryptGetHashParam error", "CryptDestroyHash error"},
       false,
       {"acquireContext(0)", "createSha256Hash", "hashData(6)", "getHashValue(length) -> fail",
        "destroyHash -> fail", "releaseContext"}},
  };

  // Any digest length but 32 (64 is more than the buffer holds) is refused
  // after the length query, without a line of the cipher layer's own.
  for (const std::uint32_t length : {0u, 31u, 33u, 64u}) {
    // The script runs only after this loop has ended, so the lambda must capture length by value.
    // The expected log has no "getHashValue(32)", which shows that the refusal comes before any
    // read into the buffer.
    cases.push_back(
        {"digest length " + std::to_string(length),
         [length] { fake::setDigestLength(length); },
         {},
         false,
         Lines{"acquireContext(0)", "createSha256Hash", "hashData(6)", "getHashValue(length)"} +
             kCleanUp});
  }

  for (const Scripted& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset has to come before the script, or it would wipe the failures just set.
    fake::reset();
    c.script();

    const Derivation run = derive(kPhrase);

    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.status, STATUS_CRYPTO_ERROR);
    EXPECT_EQ(run.lines, c.lines);
    // Compares the whole key, so a partly written one matches neither constant.
    EXPECT_EQ(run.key, c.keyWritten ? kFromFakeDigest : kUntouched);
    EXPECT_EQ(fake::log(), c.calls);
    // Handles may stay held only where the case made the free itself fail; any surplus is a leak.
    EXPECT_EQ(fake::heldHandles(), failedFrees(c.calls));
  }
}

// Failed attempts that a later one makes good must leave no trace: no error line, STATUS_OK and no
// handle held. The log pins the order of the attempts, with flags 0, then 8, then 0 again.
TEST_F(CreateAesKeyFake, SucceedsSilentlyOnTheFirstAcquisitionAndOnEachRetry) {
  const std::vector<Scripted> cases = {
      {"first acquisition", [] {}, {}, true, kDerivation + kCleanUp},
      {"retry with a new key set",
       [] { fake::failCall(fake::Call::acquireContext, 0); },
       {},
       true,
       Lines{"acquireContext(0) -> fail", "acquireContext(8)", "createSha256Hash", "hashData(6)",
             "getHashValue(length)", "getHashValue(32)"} +
           kCleanUp},
      // Another process created the key set between the first two attempts.
      {"key set created meanwhile, opened by a third attempt",
       [] {
         // Failing occurrences 0 and 1 leaves the third attempt as the first to succeed.
         fake::failCall(fake::Call::acquireContext, 0);
         fake::failCall(fake::Call::acquireContext, 1);
       },
       {},
       true,
       Lines{"acquireContext(0) -> fail", "acquireContext(8) -> fail", "acquireContext(0)",
             "createSha256Hash", "hashData(6)", "getHashValue(length)", "getHashValue(32)"} +
           kCleanUp},
  };

  for (const Scripted& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    c.script();

    const Derivation run = derive(kPhrase);

    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.status, STATUS_OK);
    EXPECT_EQ(run.lines, c.lines);
    EXPECT_EQ(run.key, kFromFakeDigest);
    EXPECT_EQ(fake::log(), c.calls);
    // No free fails in these cases, so nothing may remain held.
    EXPECT_EQ(fake::heldHandles(), 0);
  }
}

// The phrase must reach the hash as raw bytes, with no terminator, no cut at a NUL and no change
// of encoding. The UTF-8 and Latin-1 cases would show a conversion, and the 5000-byte case a fixed
// buffer or hashing in pieces.
TEST_F(CreateAesKeyFake, HashesExactlyThePassPhraseBytesInOneCall) {
  struct Phrase {
    const char* name;
    std::string bytes;
  };
  const std::vector<Phrase> cases = {
      {"plain text", "secret"},
      {"empty", ""},
      {"embedded NUL", std::string("pass\0phrase", 11)},
      {"UTF-8 bytes above 0x7f", "\xc3\xa9t\xc3\xa9"},
      {"Latin-1 bytes above 0x7f", "\xe9t\xe9"},
      {"all byte values",
       [] {
         std::string all;
         // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop
         // would not end.
         for (int b = 0; b < 256; ++b) {
           all += static_cast<char>(b);
         }
         return all;
       }()},
      {"longer than any small buffer", std::string(5000, 'p')},
  };

  for (const Phrase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();

    const Derivation run = derive(c.bytes);

    EXPECT_TRUE(run.ok);
    // A std::string comparison covers the length and any NUL bytes, so "pass\0phrase" has to
    // arrive with all 11 bytes.
    EXPECT_EQ(fake::hashedBytes(), c.bytes);
    // Picks out the hashData entries by their prefix, since the other calls are covered by the
    // tests above.
    const Lines hashCalls = [] {
      Lines found;
      std::copy_if(fake::log().begin(), fake::log().end(), std::back_inserter(found),
                   [](const std::string& call) { return call.rfind("hashData", 0) == 0; });
      return found;
    }();
    // Comparing the whole list also fixes the number of calls at one. The empty phrase is no
    // exception: it must still produce "hashData(0)".
    EXPECT_EQ(hashCalls, Lines{"hashData(" + std::to_string(c.bytes.size()) + ")"});
  }
}

}  // namespace
