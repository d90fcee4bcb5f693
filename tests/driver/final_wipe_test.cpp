// The run wipes its key and its pass phrase last, on every path, seen
// through the recording secureWipe over the scripted provider.
#include "driver/self_test.h"

#include "tests/driver/console_capture.h"
#include "tests/support/fake_provider.h"
#include "tests/support/recording_wipe.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fake = test_support::fake;
namespace wipe_record = test_support::wipe_record;

namespace {

using test_support::ConsoleCapture;
using test_support::ScratchDirectory;
using test_support::WorkingDirectory;

// The fake's digest is 00 01 .. 1f; the key takes its even bytes.
std::string fakeKey() {
  std::string key;
  for (int i = 0; i < 16; ++i) {
    key += static_cast<char>(2 * i);
  }
  return key;
}

struct WipeCase {
  const char* name;
  const char* configuration;
  std::function<void()> script;
  std::string key;         // what the key held at the end of the run
  std::string passPhrase;  // what the pass phrase held at the end of the run
};

TEST(SelfTestFinalWipe, KeyThenPassPhraseAreTheLastBytesWiped) {
  const char* const withPhrase =
      "<Documents><DataFormat><Encryption PassFraise=\"p4ss phr4se\"/></DataFormat></Documents>";
  const std::vector<WipeCase> cases = {
      {"good run", withPhrase, [] {}, fakeKey(), "p4ss phr4se"},
      {"round trip fails", withPhrase,
       [] { fake::failStep(fake::Session::decryption, fake::Call::decrypt); }, fakeKey(),
       "p4ss phr4se"},
      {"no key derived", withPhrase,
       [] { fake::failStep(fake::Session::keyDerivation, fake::Call::hashData); },
       std::string(16, '\0'), "p4ss phr4se"},
      {"no pass phrase", "<Documents/>", [] {}, std::string(16, '\0'), ""},
  };
  for (const WipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::planSessions(fake::kRunSessions);
    wipe_record::reset();
    c.script();
    const ScratchDirectory dir;
    dir.write("configuration.xml", c.configuration);

    ConsoleCapture console("\n");
    {
      const WorkingDirectory cwd(dir.path());
      runSelfTest();
    }
    console.restore();

    const std::vector<std::string>& wiped = wipe_record::wiped();
    ASSERT_GE(wiped.size(), 2u);
    EXPECT_EQ(wiped[wiped.size() - 2], c.key);
    EXPECT_EQ(wiped.back(), c.passPhrase);
  }
}

}  // namespace
