// --help and --version: what they print, and that the built program answers
// them without the configuration, the cryptographic library or the wait.
#include "driver/options.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using testing_support::ScratchDirectory;
using testing_support::WorkingDirectory;

const char kVersionLine[] = "aes-selftest " AES_SELFTEST_VERSION "\n";
const char kPrompt[] = "HIT [enter] KEY !! ";

std::optional<int> answer(std::vector<const char*> args, std::ostream& out) {
  args.insert(args.begin(), "aes-selftest");
  return answerOption(static_cast<int>(args.size()), args.data(), out);
}

TEST(Options, OnlyAFirstArgumentOfHelpOrVersionIsAnswered) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool answered;
  };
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
    std::ostringstream out;
    const std::optional<int> status = answer(c.args, out);
    EXPECT_EQ(status.has_value(), c.answered);
    if (c.answered) {
      EXPECT_EQ(*status, 0);
      EXPECT_FALSE(out.str().empty());
    } else {
      EXPECT_EQ(out.str(), "");
    }
  }
}

TEST(Options, VersionIsOneLineWithTheProjectVersion) {
  std::ostringstream out;
  EXPECT_EQ(answer({"--version"}, out), 0);
  EXPECT_EQ(out.str(), kVersionLine);
}

TEST(Options, HelpNamesTheFileTheStatusesAndTheManual) {
  std::ostringstream out;
  EXPECT_EQ(answer({"--help"}, out), 0);
  const std::string help = out.str();
  for (const char* part : {"Usage: aes-selftest [--help | --version]\n", "configuration.xml",
                           "--help", "--version", "Exit status: 0", "1 otherwise", "Manual: "}) {
    SCOPED_TRACE(part);
    EXPECT_NE(help.find(part), std::string::npos) << help;
  }
  EXPECT_EQ(help.back(), '\n');
}

TEST(Options, AFailedWriteGivesStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(answer({option}, out), 1);
  }
}

#ifdef _WIN32
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

// The built program in a folder without configuration.xml, with input that
// would end its wait: it must print only the answer and touch nothing.
TEST(OptionsProgram, AnswersWithoutConfigurationOrPrompt) {
  const std::filesystem::path program = std::filesystem::absolute(AES_SELFTEST_EXE);
  struct Case {
    const char* option;
    const char* firstLine;
  };
  const std::string version(kVersionLine, sizeof kVersionLine - 2);
  const Case cases[] = {{"--version", version.c_str()},
                        {"--help", "Usage: aes-selftest [--help | --version]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ScratchDirectory dir;
    dir.write("stdin.txt", "\n");
    const WorkingDirectory cwd(dir.path());
    const std::string command = "\"" + program.string() + "\" " + c.option +
                                " <stdin.txt >stdout.txt 2>stderr.txt";
#ifdef _WIN32
    const int status = std::system(("\"" + command + "\"").c_str());
#else
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    EXPECT_EQ(status, 0);
    const std::string out = dir.read("stdout.txt");
    EXPECT_EQ(out.rfind(std::string(c.firstLine) + kLineEnd, 0), 0U) << out;
    EXPECT_EQ(out.find(kPrompt), std::string::npos) << out;
    EXPECT_EQ(out.find("Pass fraise"), std::string::npos) << out;
    EXPECT_EQ(dir.read("stderr.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "configuration.xml"));
  }
}

}  // namespace
