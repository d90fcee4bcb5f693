#include "driver/round_trip.h"

#include "tests/driver/console_capture.h"
#include "tests/driver/transcript.h"
#include "tests/support/fake_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using fake::Call;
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
  void SetUp() override { fake::reset(); }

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

struct FailureCase {
  const char* name;
  std::function<void()> script;
  std::vector<std::string> cipherLines;  // the cipher layer's own, before the phase's
};

TEST_F(RoundTripTest, FailedEncryptionSkipsDumpsAndDecryption) {
  const std::vector<FailureCase> cases = {
      {"encrypt step fails", [] { fake::failCall(Call::encrypt); }, {}},
      {"key import fails", [] { fake::failCall(Call::importKey); }, {}},
      {"no provider context",
       [] { fake::failAlways(Call::acquireContext); },
       {"CryptAcquireContext error"}},
      {"key cannot be destroyed",
       [] { fake::failCall(Call::destroyKey); },
       {"CryptDestroyKey error"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testOk_ = true;
    c.script();
    run();

    Transcript expected;
    expected.out("[Encrypt]");
    for (const std::string& line : c.cipherLines) {
      expected.err(line);
    }
    expected.err("[ERROR] encryptData() is fail.");
    expectShown(expected);
    EXPECT_FALSE(testOk_);
    EXPECT_FALSE(logHas("decrypt"));
  }
}

TEST_F(RoundTripTest, FailedDecryptionStopsAfterDecryptHeading) {
  const std::vector<FailureCase> cases = {
      {"decrypt step fails", [] { fake::failCall(Call::decrypt); }, {}},
      {"second key import fails", [] { fake::failCall(Call::importKey, 1); }, {}},
      {"no provider context for decryption",
       [] {
         fake::failCall(Call::acquireContext, 1);
         fake::failCall(Call::acquireContext, 2);
         fake::failCall(Call::acquireContext, 3);
       },
       {"CryptAcquireContext error"}},
      {"decryption key cannot be destroyed",
       [] { fake::failCall(Call::destroyKey, 1); },
       {"CryptDestroyKey error"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testOk_ = true;
    c.script();
    run();

    Transcript expected;
    encryptGroup(expected);
    for (const std::string& line : c.cipherLines) {
      expected.err(line);
    }
    expected.err("[ERROR] decryptData() is fail.");
    expectShown(expected);
    EXPECT_FALSE(testOk_);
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
