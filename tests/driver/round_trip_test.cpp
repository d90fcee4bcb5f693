#include "driver/round_trip.h"

#include "cipher/aes_cipher.h"
#include "tests/driver/console_capture.h"
#include "tests/driver/transcript.h"
#include "tests/support/fake_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake = test_support::fake;

namespace {

using fake::Call;
using fake::Session;
using test_support::ConsoleCapture;
using test_support::Transcript;

// Digits 0-9 and a-f, bytes below 0x10 and the extremes.
const AesKey kKey = {0x00, 0x01, 0x0a, 0x10, 0x7f, 0x80, 0xab, 0xcd,
                     0xef, 0xf0, 0xff, 0x5a, 0x3c, 0x09, 0xe1, 0x42};
const char kKeyLine[] = "Key         : 00 01 0a 10 7f 80 ab cd ef f0 ff 5a 3c 09 e1 42 ";
const char kRawLine[] = "Raw data    : 00 01 02 03 ";
// The fake's transform of 00 01 02 03 and twelve padding bytes 0c.
const char kCryptLine[] = "Crypt data  : a5 a4 a7 a6 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 ";

// Lines 1 to 6 of a round trip: the first group and "[Decrypt]".
Transcript& encryptGroup(Transcript& t) {
  return t.out("[Encrypt]").out(kKeyLine).out(kRawLine).out(kCryptLine).out("").out("[Decrypt]");
}

// Lines 7 to 9: the second group up to the decrypted bytes.
Transcript& decryptGroup(Transcript& t, const std::string& rawLine) {
  return t.out(kKeyLine).out(kCryptLine).out(rawLine);
}

bool logHas(const std::string& prefix) {
  const std::vector<std::string>& calls = fake::log();
  return std::any_of(calls.begin(), calls.end(),
                     [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::planSessions({Session::encryption, Session::decryption});
  }

  void run() {
    ConsoleCapture console;
    runRoundTrip(kKey, status_, testOk_);
    console.restore();
    out_ = console.out();
    err_ = console.err();
    merged_ = console.merged();
  }

  void expectShown(const Transcript& expected) const {
    EXPECT_EQ(out_, expected.out());
    EXPECT_EQ(err_, expected.err());
    EXPECT_EQ(merged_, expected.merged());
  }

  StatusCode status_ = STATUS_OK;
  bool testOk_ = true;
  std::string out_;
  std::string err_;
  std::string merged_;
};

TEST_F(RoundTripTest, GoodRunPrintsExactlyTheTenLines) {
  run();

  Transcript expected;
  encryptGroup(expected);
  decryptGroup(expected, kRawLine).out("");
  expectShown(expected);
  EXPECT_TRUE(testOk_);
  // Capacity 16 for the ciphertext, and the whole ciphertext decrypted.
  EXPECT_TRUE(logHas("encrypt(4/16)"));
  EXPECT_TRUE(logHas("decrypt(16)"));
  EXPECT_EQ(fake::heldHandles(), 0);
}

TEST_F(RoundTripTest, GoodRunLeavesAClearedVerdictCleared) {
  testOk_ = false;
  run();
  EXPECT_FALSE(testOk_);
}

// A failed step ends its phase: the phase's own line after any of the
// cipher layer's, and nothing more. A failed encryption shows no dump and
// leaves the decryption out.
TEST_F(RoundTripTest, FailedStepEndsItsPhaseWithItsLines) {
  struct Phase {
    Session session;
    Call cipherCall;
    const char* line;
  };
  struct Step {
    const char* name;
    Call call;
    int occurrence;
    std::vector<std::string> cipherLines;  // the cipher layer's own, before the phase's
  };
  const std::vector<Phase> phases = {
      {Session::encryption, Call::encrypt, "[ERROR] encryptData() is fail."},
      {Session::decryption, Call::decrypt, "[ERROR] decryptData() is fail."},
  };
  for (const Phase& phase : phases) {
    const std::vector<Step> steps = {
        {"cipher step fails", phase.cipherCall, 0, {}},
        {"key import fails", Call::importKey, 0, {}},
        {"no provider context",
         Call::acquireContext,
         fake::kEveryCall,
         {"CryptAcquireContext error"}},
        {"key cannot be destroyed", Call::destroyKey, 0, {"CryptDestroyKey error"}},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(phase.line) + " " + step.name);
      SetUp();
      testOk_ = true;
      fake::failStep(phase.session, step.call, step.occurrence);
      run();

      Transcript expected;
      if (phase.session == Session::encryption) {
        expected.out("[Encrypt]");
      } else {
        encryptGroup(expected);
      }
      for (const std::string& line : step.cipherLines) {
        expected.err(line);
      }
      expected.err(phase.line);
      expectShown(expected);
      EXPECT_FALSE(testOk_);
      if (phase.session == Session::encryption) {
        EXPECT_FALSE(logHas("decrypt"));
      }
      EXPECT_EQ(fake::planDeviation(), "");
    }
  }
}

// Both calls succeed, yet the bytes do not come back: the second group
// shows what came back, then the mismatch line, then the closing empty line.
TEST_F(RoundTripTest, DecryptedBytesDifferentFromTheVectorClearTheVerdict) {
  struct TamperCase {
    const char* name;
    std::function<void(std::uint8_t*, std::uint32_t&)> tamper;
    const char* rawLine;
  };
  const std::vector<TamperCase> cases = {
      {"first byte altered", [](std::uint8_t* d, std::uint32_t&) { d[0] ^= 0x01; },
       "Raw data    : 01 01 02 03 "},
      {"last byte altered", [](std::uint8_t* d, std::uint32_t&) { d[3] = 0x04; },
       "Raw data    : 00 01 02 04 "},
      {"one byte short", [](std::uint8_t*, std::uint32_t& n) { n = 3; }, "Raw data    : 00 01 02 "},
      {"one byte long", [](std::uint8_t*, std::uint32_t& n) { n = 5; },
       "Raw data    : 00 01 02 03 0c "},
      {"nothing came back", [](std::uint8_t*, std::uint32_t& n) { n = 0; }, "Raw data    : "},
  };
  for (const TamperCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testOk_ = true;
    fake::setDecryptTamper(c.tamper);
    run();

    Transcript expected;
    encryptGroup(expected);
    decryptGroup(expected, c.rawLine)
        .err("[ERROR] Raw data and decrypted data are different.")
        .out("");
    expectShown(expected);
    EXPECT_FALSE(testOk_);
  }
}

}  // namespace
