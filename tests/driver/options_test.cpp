// --help and --version: what they print, and that the built program answers
// them without the configuration, the cryptographic library or the wait.
#include "driver/options.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using test_support::ScratchDirectory;
using test_support::WorkingDirectory;

// The macro has to be a string literal, since it is joined to its neighbours at compile time. The
// closing newline counts in sizeof, which the program test below relies on.
const char kVersionLine[] = "aes-selftest " AES_SELFTEST_VERSION "\n";
const char kPrompt[] = "HIT [enter] KEY !! ";

struct FileCloser {
  // unique_ptr calls its deleter only for a non-null pointer, so fclose never gets a null stream
  // when an open failed.
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The answer to `args`, with what it printed.
struct Answer {
  // Empty when answerOption left the arguments unanswered, which differs from a status of 0.
  std::optional<int> status;
  std::string text;
};

// Takes args by value because the program name is put in front, as in main. No null pointer
// follows the last argument, so the count alone marks the end.
Answer answer(std::vector<const char*> args) {
  args.insert(args.begin(), "aes-selftest");
  const File out(std::tmpfile());
  if (!out) {
    throw std::runtime_error("no temporary file");
  }
  Answer result{answerOption(static_cast<int>(args.size()), args.data(), out.get()), ""};
  // A stream open for update needs a repositioning between writing and reading; this one also goes
  // back to the first byte.
  std::rewind(out.get());
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out.get())) > 0;) {
    result.text.append(chunk, n);
  }
  return result;
}

TEST(Options, OnlyAFirstArgumentOfHelpOrVersionIsAnswered) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool answered;
  };
  // The near misses pin an exact, case-sensitive comparison: "--vers" and "--versions" lie on
  // either side of "--version", so a prefix match in either direction would fail here.
  const Case cases[] = {
      {"no argument", {}, false},
      {"version", {"--version"}, true},
      {"help", {"--help"}, true},
      {"version, then more", {"--version", "x"}, true},
      {"help, then version", {"--help", "--version"}, true},
      {"option after another argument", {"x", "--version"}, false},
      {"short form", {"-v"}, false},
      {"single dash", {"-version"}, false},
      {"prefix", {"--vers"}, false},
      {"longer", {"--versions"}, false},
      {"upper case", {"--HELP"}, false},
      {"empty", {""}, false},
      {"Windows style", {"/?"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = answer(c.args);
    EXPECT_EQ(a.status.has_value(), c.answered);
    if (c.answered) {
      EXPECT_EQ(*a.status, 0);
      EXPECT_FALSE(a.text.empty());
    } else {
      EXPECT_EQ(a.text, "");
    }
  }
}

TEST(Options, VersionIsOneLineWithTheProjectVersion) {
  const Answer a = answer({"--version"});
  // An empty optional compares unequal to 0, so an unanswered option fails here without being
  // dereferenced.
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.text, kVersionLine);
}

TEST(Options, HelpNamesTheFileTheStatusesAndTheManual) {
  const Answer a = answer({"--help"});
  EXPECT_EQ(a.status, 0);
  const std::string& help = a.text;
  for (const char* part : {"Usage: aes-selftest [--help | --version]\n", "configuration.xml",
                           "--help", "--version", "Exit status: 0", "1 otherwise", "Manual: "}) {
    SCOPED_TRACE(part);
    EXPECT_NE(help.find(part), std::string::npos) << help;
  }
  EXPECT_EQ(help.back(), '\n');
}

// A stream open for reading only refuses every write.
TEST(Options, AFailedWriteGivesStatusOne) {
  const ScratchDirectory dir;
  const std::string path = dir.write("read-only", "").string();
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Opened here and not through answer(), whose temporary file is writable. Each turn closes its
    // stream while dir still exists.
    const File out(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(out);
    const char* args[] = {"aes-selftest", option};
    EXPECT_EQ(answerOption(2, args, out.get()), 1);
  }
}

#ifdef _WIN32
// The program's redirected output is in text mode on Windows, where each "\n" becomes "\r\n". The
// tests above read a binary temporary file and so compare with "\n".
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

// The built program in a folder without configuration.xml, with input that
// would end its wait: it must print only the answer and touch nothing.
TEST(OptionsProgram, AnswersWithoutConfigurationOrPrompt) {
  // Resolved before the working directory changes, as a relative path would afterwards be looked
  // up in the scratch directory.
  const std::filesystem::path program = std::filesystem::absolute(AES_SELFTEST_EXE);
  struct Case {
    const char* option;
    const char* firstLine;
  };
  // Drops the newline and the terminating NUL: for a version "1.0" sizeof is 18, and 16 characters
  // remain. The string must outlive cases, which keeps a pointer into it.
  const std::string version(kVersionLine, sizeof kVersionLine - 2);
  const Case cases[] = {{"--version", version.c_str()},
                        {"--help", "Usage: aes-selftest [--help | --version]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ScratchDirectory dir;
    dir.write("stdin.txt", "\n");
    const WorkingDirectory cwd(dir.path());
    const std::string command =
        "\"" + program.string() + "\" " + c.option + " <stdin.txt >stdout.txt 2>stderr.txt";
#ifdef _WIN32
    const int status = std::system(("\"" + command + "\"").c_str());
#else
    const int raw = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit; an end by a signal becomes -1 and
    // fails the check for 0.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    EXPECT_EQ(status, 0);
    const std::string out = dir.read("stdout.txt");
    // rfind from position 0 can match only at the start. Including the line end makes a longer
    // first line fail, while the help may go on with more lines.
    EXPECT_EQ(out.rfind(std::string(c.firstLine) + kLineEnd, 0), 0U) << out;
    EXPECT_EQ(out.find(kPrompt), std::string::npos) << out;
    EXPECT_EQ(out.find("Pass fraise"), std::string::npos) << out;
    // A run that went on to the missing configuration would leave its open error here.
    EXPECT_EQ(dir.read("stderr.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "configuration.xml"));
  }
}

}  // namespace
