#include "driver/self_test.h"

#include "tests/driver/console_capture.h"
#include "tests/driver/transcript.h"
#include "tests/support/fake_provider.h"
#include "tests/support/scratch_directory.h"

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
using test_support::ScratchDirectory;
using test_support::Transcript;
using test_support::WorkingDirectory;

// Written with a reference and blanks around it; the program sees " a&b ".
const char kConfiguration[] =
    "<Documents><DataFormat><Encryption PassFraise=\" a&amp;b \"/></DataFormat></Documents>";
const char kPassPhrase[] = " a&b ";
const char kEcho[] = "Pass fraise : \" a&b \"";
// The fake's digest is 00 01 .. 1f; the key takes its even bytes.
const char kKeyLine[] = "Key         : 00 02 04 06 08 0a 0c 0e 10 12 14 16 18 1a 1c 1e ";
const char kRawLine[] = "Raw data    : 00 01 02 03 ";
const char kCryptLine[] = "Crypt data  : a5 a4 a7 a6 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 a9 ";
const char kPrompt[] = "HIT [enter] KEY !! ";
const char kInput[] = "typed text\nleft over\n";

struct RunCase {
  const char* name;
  std::function<void()> script;
  Transcript expected;
  int exitStatus;
  std::string hashed;  // what createAesKey handed to the provider's hash
  bool encrypts;       // whether encryption was attempted
};

Transcript keyDerivationFailure(const std::vector<std::string>& cipherLines) {
  Transcript t;
  t.out(kEcho).out("");
  for (const std::string& line : cipherLines) {
    t.err(line);
  }
  return t.err("[ERROR] createAesKey() is fail.").out("[Result] !!! NG !!!").outText(kPrompt);
}

// `checkLines` are what the known-answer checks print after the round trip.
Transcript roundTrip(const char* decryptedLine, bool mismatch,
                     const std::vector<std::string>& checkLines = {}) {
  Transcript t;
  t.out(kEcho).out("");
  t.out("[Encrypt]").out(kKeyLine).out(kRawLine).out(kCryptLine).out("");
  t.out("[Decrypt]").out(kKeyLine).out(kCryptLine).out(decryptedLine);
  if (mismatch) {
    t.err("[ERROR] Raw data and decrypted data are different.");
  }
  t.out("");
  for (const std::string& line : checkLines) {
    t.err(line);
  }
  const bool ok = !mismatch && checkLines.empty();
  return t.out(ok ? "[Result] OK" : "[Result] !!! NG !!!").outText(kPrompt);
}

const char kHashCheckLine[] = "[ERROR] SHA-256 known-answer test failed.";
const char kCipherCheckLine[] = "[ERROR] AES-128-CBC known-answer test failed.";
// The pass phrase, then the message of the hash check.
const std::string kBothHashed = std::string(kPassPhrase) + "abc";

TEST(SelfTestRun, ShowsEachPathAndReturnsItsVerdict) {
  const std::vector<RunCase> cases = {
      {"good run", [] {}, roundTrip(kRawLine, false), 0, kBothHashed, true},
      {"hash object refused",
       [] { fake::failStep(Session::keyDerivation, Call::createSha256Hash); },
       keyDerivationFailure({"CryptCreateHash error"}), 1, "", false},
      {"digest length unreadable",
       [] { fake::failStep(Session::keyDerivation, Call::getHashValue); },
       keyDerivationFailure({"CryptGetHashParam error"}), 1, kPassPhrase, false},
      // The cipher layer has no line of its own for this one.
      {"digest of the wrong length", [] { fake::setDigestLength(20); }, keyDerivationFailure({}), 1,
       kPassPhrase, false},
      {"tampered decryption",
       [] { fake::setDecryptTamper([](std::uint8_t* d, std::uint32_t&) { d[2] = 0xff; }); },
       roundTrip("Raw data    : 00 01 ff 03 ", true), 1, kPassPhrase, true},
      // A provider that is wrong but consistent with itself passes the
      // round trip; only the known answers tell.
      {"hash gives another digest", [] { fake::withholdKnownAnswer(fake::KnownAnswer::sha256); },
       roundTrip(kRawLine, false, {kHashCheckLine}), 1, kBothHashed, true},
      {"cipher is its own inverse but not AES",
       [] { fake::withholdKnownAnswer(fake::KnownAnswer::aes128); },
       roundTrip(kRawLine, false, {kCipherCheckLine}), 1, kBothHashed, true},
      {"both wrong",
       [] {
         fake::withholdKnownAnswer(fake::KnownAnswer::sha256);
         fake::withholdKnownAnswer(fake::KnownAnswer::aes128);
       },
       roundTrip(kRawLine, false, {kHashCheckLine, kCipherCheckLine}), 1, kBothHashed, true},
      {"known block does not come back",
       [] {
         fake::setDecryptTamper(Session::cipherCheckDecryption,
                                [](std::uint8_t* d, std::uint32_t&) { d[15] ^= 0x01; });
       },
       roundTrip(kRawLine, false, {kCipherCheckLine}), 1, kBothHashed, true},
      {"no provider context for the hash check",
       [] { fake::failStep(Session::hashCheck, Call::acquireContext, fake::kEveryCall); },
       roundTrip(kRawLine, false, {"CryptAcquireContext error", kHashCheckLine}), 1, kPassPhrase,
       true},
      {"cipher check's encryption fails",
       [] { fake::failStep(Session::cipherCheckEncryption, Call::encrypt); },
       roundTrip(kRawLine, false, {kCipherCheckLine}), 1, kBothHashed, true},
      {"no provider context for the cipher check's decryption",
       [] {
         fake::failStep(Session::cipherCheckDecryption, Call::acquireContext, fake::kEveryCall);
       },
       roundTrip(kRawLine, false, {"CryptAcquireContext error", kCipherCheckLine}), 1, kBothHashed,
       true},
  };
  // Each run gets its own working directory holding configuration.xml, and
  // std::cin reads kInput; both are given back afterwards.
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::planSessions(fake::kRunSessions);
    c.script();
    const ScratchDirectory dir;
    dir.write("configuration.xml", kConfiguration);

    int exitStatus = -1;
    ConsoleCapture console(kInput);
    {
      const WorkingDirectory cwd(dir.path());
      exitStatus = runSelfTest();
    }
    console.restore();

    EXPECT_EQ(console.out(), c.expected.out());
    EXPECT_EQ(console.err(), c.expected.err());
    EXPECT_EQ(console.merged(), c.expected.merged());
    EXPECT_EQ(exitStatus, c.exitStatus);
    // One line is read at the wait, and only one.
    EXPECT_EQ(console.unreadInput(), "left over\n");
    // The pass phrase reaches the hash unchanged, blanks included.
    EXPECT_EQ(fake::hashedBytes(), c.hashed);
    const std::vector<std::string>& calls = fake::log();
    const bool encrypted = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("encrypt", 0) == 0;
    });
    EXPECT_EQ(encrypted, c.encrypts);
    EXPECT_EQ(fake::heldHandles(), 0);
    EXPECT_EQ(fake::planDeviation(), "");
  }
}

}  // namespace
