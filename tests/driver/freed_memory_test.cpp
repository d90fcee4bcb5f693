// The built program run with a scanner loaded before it that looks at every
// block the process frees: none may still hold the pass phrase or the key,
// after a good run or a failed one, from a file of any size.
#include "tests/support/hex.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::ScratchDirectory;
using test_support::toHex;
using test_support::WorkingDirectory;

const std::filesystem::path kProgram = std::filesystem::absolute(AES_SELFTEST_EXE);
const std::filesystem::path kScanner = std::filesystem::absolute(FREED_BLOCK_SCANNER);

const std::string kPassPhrase = "correct horse battery staple";
// SHA-256 of the pass phrase, its bytes at the even positions.
const std::string kKey("\xc4\xcb\xbe\x9d\xbf\xd8\x8c\x2e\xdb\x3f\xe1\xf4\xd9\xa7\xd4\x9a", 16);

std::string readExample() {
  std::ifstream stream(AES_SELFTEST_EXAMPLE_CONFIG, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// `configuration` padded after its end with a comment to `size` bytes.
std::string paddedTo(const std::string& configuration, std::size_t size) {
  return configuration + "<!--" + std::string(size - configuration.size() - 7, '.') + "-->";
}

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

TEST(FreedMemory, NoFreedBlockHoldsThePassPhraseOrTheKey) {
  const std::string example = readExample();
  ASSERT_NE(example.find(kPassPhrase), std::string::npos);
  const std::string beforeEnd = example.substr(0, example.find("</DataFormat>"));
  struct Case {
    const char* name;
    std::string configuration;
    int exitStatus;
  };
  const std::vector<Case> cases = {
      {"the example", example, 0},
      {"a file of 20 KB", paddedTo(example, 20000), 0},
      {"refused by the reader", beforeEnd + "<", 1},
      {"refused as nested too deep", beforeEnd + repeat("<a>", 300), 1},
      {"refused as too large", paddedTo(example, 1048577), 1},
  };
  const std::string needles = toHex(kPassPhrase) + "," + toHex(kKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    dir.write("configuration.xml", c.configuration);
    dir.write("stdin.txt", "");
    const WorkingDirectory cwd(dir.path());
    const std::string command = "FREED_SCAN_REPORT=report.txt FREED_SCAN_NEEDLES=" + needles +
                                " LD_PRELOAD=\"" + kScanner.string() + "\" \"" + kProgram.string() +
                                "\" <stdin.txt >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << dir.read("stderr.txt");

    std::istringstream report(dir.read("report.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(report, line));
    ASSERT_EQ(line, "ready");
    std::vector<std::string> hits;
    std::string last;
    while (std::getline(report, line)) {
      if (line.rfind("hit ", 0) == 0) {
        hits.push_back(line);
      }
      last = line;
    }
    // Needle 0 is the pass phrase, 1 the key.
    EXPECT_TRUE(hits.empty()) << hits.size() << " freed blocks, the first: " << hits.front();
    // The scanner saw the process's frees, to the end.
    EXPECT_EQ(last.rfind("frees ", 0), 0u) << last;
    EXPECT_NE(last, "frees 0");
  }
}

}  // namespace
