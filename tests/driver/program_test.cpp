// The built program run as a process, as an operator would run it, with its
// console redirected to files in a fresh working directory.
#include "tests/driver/transcript.h"
#include "tests/support/hex.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using test_support::ScratchDirectory;
using test_support::toHex;
using test_support::Transcript;
using test_support::WorkingDirectory;

// What a line end becomes in a redirected console stream.
#ifdef _WIN32
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

const char kPrompt[] = "HIT [enter] KEY !! ";
// Made absolute once, before any test changes directory: a cross build may
// hand in a path without a drive, which then means the starting drive.
const std::filesystem::path kProgram = std::filesystem::absolute(AES_SELFTEST_EXE);
const char kIv[] = "000102030405060708090a0b0c0d0e0f";

// std::system runs `command` through sh or cmd; both read the redirections
// <, >, 2> and 2>&1 alike. Returns the exit status of the command.
int runCommand(const std::string& command) {
#ifdef _WIN32
  // cmd /c drops the first and the last quotation mark of the line, so the
  // whole line is quoted once more.
  return std::system(("\"" + command + "\"").c_str());
#else
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string quoted(const std::filesystem::path& path) {
  return "\"" + std::filesystem::path(path).make_preferred().string() + "\"";
}

struct ProgramRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
  std::string merged;  // both streams in one file, when asked for
};

// Runs the program in `dir` with standard input from a file holding
// `input`; standard output and standard error go to two files, or to one.
ProgramRun runProgram(const ScratchDirectory& dir, const std::string& input, bool merge) {
  dir.write("stdin.txt", input);
  const std::string program = quoted(kProgram);
  ProgramRun run;
  const WorkingDirectory cwd(dir.path());
  if (merge) {
    run.exitStatus = runCommand(program + " <stdin.txt >merged.txt 2>&1");
    run.merged = dir.read("merged.txt");
  } else {
    run.exitStatus = runCommand(program + " <stdin.txt >stdout.txt 2>stderr.txt");
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
  }
  return run;
}

std::string readExample() {
  std::ifstream stream(AES_SELFTEST_EXAMPLE_CONFIG, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string configurationWith(const std::string& attribute) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Documents>\n  <DataFormat>\n"
         "    <Encryption " +
         attribute + "/>\n  </DataFormat>\n</Documents>\n";
}

Transcript openFailure() {
  Transcript t(kLineEnd);
  return t.err("[ERROR] Cannnot open file \"configuration.xml\".")
      .out("[Result] !!! NG !!!")
      .outText(kPrompt);
}

Transcript goodRun(const std::string& passPhrase, const std::string& key,
                   const std::string& crypt) {
  const std::string keyLine = "Key         : " + key + " ";
  const std::string rawLine = "Raw data    : 00 01 02 03 ";
  const std::string cryptLine = "Crypt data  : " + crypt + " ";
  Transcript t(kLineEnd);
  return t.out("Pass fraise : \"" + passPhrase + "\"")
      .out("")
      .out("[Encrypt]")
      .out(keyLine)
      .out(rawLine)
      .out(cryptLine)
      .out("")
      .out("[Decrypt]")
      .out(keyLine)
      .out(cryptLine)
      .out(rawLine)
      .out("")
      .out("[Result] OK")
      .outText(kPrompt);
}

enum class Setup { noFile, file, directory, endless };

struct PathCase {
  const char* name;
  Setup setup;
  std::string configuration;
  Transcript expected;
  int exitStatus;
};

// Deep enough to overflow the stack of a recursive XML reader.
std::string deeplyNested() {
  std::string nested;
  for (int i = 0; i < 30000; ++i) {
    nested += "<a>";
  }
  for (int i = 0; i < 30000; ++i) {
    nested += "</a>";
  }
  return nested;
}

// `configuration` padded after its end with a comment to `size` bytes.
std::string paddedTo(const std::string& configuration, std::size_t size) {
  const std::string open = "<!--";
  const std::string close = "-->";
  return configuration + open +
         std::string(size - configuration.size() - open.size() - close.size(), '.') + close;
}

// The largest configuration file the program reads.
constexpr std::size_t kLimit = 1048576;

// The example's pass phrase with empty elements holding an attribute next
// to it up to `size` bytes: the shape that costs the XML reader the most
// memory per byte.
std::string mostCostly(std::size_t size) {
  const std::string head =
      "<Documents><DataFormat><Encryption PassFraise=\"correct horse battery staple\"/>";
  const std::string tail = "</DataFormat></Documents>";
  const std::string element = "<a b=\"\"/>";
  std::string body;
  while (head.size() + body.size() + element.size() + tail.size() <= size) {
    body += element;
  }
  body.resize(size - head.size() - tail.size(), ' ');
  return head + body + tail;
}

std::vector<PathCase> pathCases() {
  return {
      {"configuration file missing", Setup::noFile, "", openFailure(), 1},
      {"configuration file not well-formed", Setup::file,
       "<Documents>\n  <DataFormat>\n    <Encryption PassFraise=\"x\"/>\n", openFailure(), 1},
      {"configuration.xml is a directory", Setup::directory, "", openFailure(), 1},
      {"configuration nested thousands of levels deep", Setup::file, deeplyNested(), openFailure(),
       1},
      // The same depth behind markup the reader reads in its own way.
      {"deep nesting after a declaration holding '['", Setup::file, "<!x [>" + deeplyNested(),
       openFailure(), 1},
      {"deep nesting after a declaration holding a quote", Setup::file, "<!x \">" + deeplyNested(),
       openFailure(), 1},
      {"deep nesting after a DOCTYPE holding a quote", Setup::file,
       "<!DOCTYPE a '>" + deeplyNested(), openFailure(), 1},
      {"deep nesting after a DOCTYPE whose subset holds a quoted ']'", Setup::file,
       "<!DOCTYPE a [ \"]\" >" + deeplyNested(), openFailure(), 1},
      {"deep nesting inside an element whose name holds a quote", Setup::file,
       "<a\"b>" + deeplyNested(), openFailure(), 1},
      {"deep nesting inside a comment is text", Setup::file,
       "<!--" + deeplyNested() + "-->" + configurationWith("Other=\"x\""),
       Transcript(kLineEnd)
           .err("[ERROR] \"Documents.DataFormat.Encryption.<xmlattr>.PassFraise\" is nothing.")
           .out("[Result] !!! NG !!!")
           .outText(kPrompt),
       1},
      {"deep nesting after a NUL, where the reader stops", Setup::file,
       configurationWith("PassFraise=\"\"") + std::string(1, '\0') + deeplyNested(),
       goodRun("", "e3 c4 98 1c 9a f4 99 b9 27 41 64 93 a4 99 78 b8",
               "bb 31 70 80 94 02 3a cb 80 21 fd e4 97 90 8e 14"),
       0},
      {"configuration of 1 MiB", Setup::file, paddedTo(readExample(), kLimit),
       goodRun("correct horse battery staple", "c4 cb be 9d bf d8 8c 2e db 3f e1 f4 d9 a7 d4 9a",
               "ad 8d 04 78 2f 03 a1 ef 0b a3 d2 40 e8 64 17 74"),
       0},
      {"configuration of 1 MiB of the costliest elements", Setup::file, mostCostly(kLimit),
       goodRun("correct horse battery staple", "c4 cb be 9d bf d8 8c 2e db 3f e1 f4 d9 a7 d4 9a",
               "ad 8d 04 78 2f 03 a1 ef 0b a3 d2 40 e8 64 17 74"),
       0},
      {"configuration one byte over 1 MiB", Setup::file, paddedTo(readExample(), kLimit + 1),
       openFailure(), 1},
      {"costliest elements one byte over 1 MiB", Setup::file, mostCostly(kLimit + 1), openFailure(),
       1},
#ifndef _WIN32
      {"configuration.xml a link to an endless device", Setup::endless, "", openFailure(), 1},
#endif
      {"pass-phrase attribute missing", Setup::file, configurationWith("Other=\"x\""),
       Transcript(kLineEnd)
           .err("[ERROR] \"Documents.DataFormat.Encryption.<xmlattr>.PassFraise\" is nothing.")
           .out("[Result] !!! NG !!!")
           .outText(kPrompt),
       1},
      {"empty pass phrase", Setup::file, configurationWith("PassFraise=\"\""),
       goodRun("", "e3 c4 98 1c 9a f4 99 b9 27 41 64 93 a4 99 78 b8",
               "bb 31 70 80 94 02 3a cb 80 21 fd e4 97 90 8e 14"),
       0},
      {"pass phrase with leading and trailing blanks", Setup::file,
       configurationWith("PassFraise=\"  padded phrase \""),
       goodRun("  padded phrase ", "13 a0 40 ff 7d e4 8a d7 a7 ff a5 bc e4 e9 fb 8d",
               "d9 ad 9e 5d ce 86 3a 6b 9f 2a cb a9 a9 87 3d 16"),
       0},
      // The example shipped with the program, byte for byte.
      {"good run on the example configuration", Setup::file, readExample(),
       goodRun("correct horse battery staple", "c4 cb be 9d bf d8 8c 2e db 3f e1 f4 d9 a7 d4 9a",
               "ad 8d 04 78 2f 03 a1 ef 0b a3 d2 40 e8 64 17 74"),
       0},
  };
}

TEST(Program, ShowsEachPathOnTheConsoleAndExitsWithItsVerdict) {
  ASSERT_FALSE(readExample().empty()) << AES_SELFTEST_EXAMPLE_CONFIG;
  const std::vector<std::string> inputs = {"", "some typed text" + std::string(kLineEnd)};
  for (const PathCase& c : pathCases()) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    if (c.setup == Setup::file) {
      dir.write("configuration.xml", c.configuration);
    } else if (c.setup == Setup::directory) {
      std::filesystem::create_directory(dir.path() / "configuration.xml");
    } else if (c.setup == Setup::endless) {
      std::filesystem::create_symlink("/dev/zero", dir.path() / "configuration.xml");
    }
    // The input never changes what is shown or the exit status.
    for (const std::string& input : inputs) {
      SCOPED_TRACE(input.empty() ? "standard input empty" : "standard input a line of text");

      const ProgramRun separate = runProgram(dir, input, false);
      EXPECT_EQ(separate.out, c.expected.out());
      EXPECT_EQ(separate.err, c.expected.err());
      EXPECT_EQ(separate.exitStatus, c.exitStatus);

      // Every line is flushed as it ends, so one file keeps the order.
      const ProgramRun merged = runProgram(dir, input, true);
      EXPECT_EQ(merged.merged, c.expected.merged());
      EXPECT_EQ(merged.exitStatus, c.exitStatus);
    }
  }
}

// The report is what the operator asked for: a run whose report could not
// be written fails, with a line on standard error. A run started without
// any standard output reports by its exit status alone.
TEST(Program, FailsWhenTheReportCannotBeWritten) {
#ifdef _WIN32
  // Wine's view of the host's full device, which a directory listing does
  // not show.
  const std::string fullDevice = "Z:\\dev\\full";
  std::error_code noDevices;
  if (!std::filesystem::is_directory("Z:\\dev", noDevices)) {
    GTEST_SKIP() << "not under wine: no full device";
  }
#else
  const std::string fullDevice = "/dev/full";
#endif
  const std::string lost =
      std::string("[ERROR] The report could not be written to standard output.") + kLineEnd;
  const std::string openFailed =
      std::string("[ERROR] Cannnot open file \"configuration.xml\".") + kLineEnd;
  struct Case {
    const char* name;
    bool configured;          // the example in place, or no file
    std::string redirection;  // of standard output
    std::string err;
    int exitStatus;
  };
  const std::vector<Case> cases = {
      {"good run, output on a full device", true, ">" + fullDevice, lost, 1},
      {"failed run, output on a full device", false, ">" + fullDevice, openFailed + lost, 1},
#ifndef _WIN32
      {"good run without standard output", true, ">&-", "", 0},
      {"failed run without standard output", false, ">&-", openFailed, 1},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    if (c.configured) {
      dir.write("configuration.xml", readExample());
    }
    dir.write("stdin.txt", "");
    const WorkingDirectory cwd(dir.path());
    EXPECT_EQ(runCommand(quoted(kProgram) + " <stdin.txt " + c.redirection + " 2>stderr.txt"),
              c.exitStatus);
    EXPECT_EQ(dir.read("stderr.txt"), c.err);
  }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// Memory that runs out while the file is read ends like a refused file, not
// in an abort. 37 MiB of address space is a quarter of what the costliest
// file within the limit needs and more than a run on the example needs.
TEST(Program, EndsInAVerdictWhenMemoryRunsOut) {
  const Transcript good =
      goodRun("correct horse battery staple", "c4 cb be 9d bf d8 8c 2e db 3f e1 f4 d9 a7 d4 9a",
              "ad 8d 04 78 2f 03 a1 ef 0b a3 d2 40 e8 64 17 74");
  struct Case {
    const char* name;
    std::string configuration;
    Transcript expected;
    int exitStatus;
  };
  const std::vector<Case> cases = {
      {"the example", readExample(), good, 0},
      {"1 MiB of the costliest elements", mostCostly(kLimit), openFailure(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    dir.write("configuration.xml", c.configuration);
    dir.write("stdin.txt", "");
    const WorkingDirectory cwd(dir.path());
    EXPECT_EQ(runCommand("ulimit -v 37888 && exec " + quoted(kProgram) +
                         " <stdin.txt >stdout.txt 2>stderr.txt"),
              c.exitStatus);
    EXPECT_EQ(dir.read("stdout.txt"), c.expected.out());
    EXPECT_EQ(dir.read("stderr.txt"), c.expected.err());
  }
}
#endif

// The hex digits of a dump line after its label, without the blanks.
std::string dumpedHex(const std::string& out, const std::string& label) {
  const std::size_t start = out.find(label);
  if (start == std::string::npos) {
    return std::string();
  }
  const std::size_t from = start + label.size();
  const std::string line = out.substr(from, out.find('\n', from) - from);
  std::string hex;
  for (const char c : line) {
    if (c != ' ' && c != '\r') {
      hex += c;
    }
  }
  return hex;
}

// An independent check of the key derivation and the cipher: the openssl
// tool, given the same pass phrase, must arrive at the printed key and
// ciphertext.
TEST(Program, KeyAndCiphertextAgreeWithTheOpensslTool) {
  {
    const ScratchDirectory probe;
    const WorkingDirectory cwd(probe.path());
    if (runCommand("openssl version >probe.txt 2>&1") != 0) {
      GTEST_SKIP() << "no openssl tool on PATH";
    }
  }
  struct OpensslCase {
    const char* name;
    std::string attribute;   // as written in the file
    std::string passPhrase;  // the bytes the program hashes
  };
  const std::vector<OpensslCase> cases = {
      {"example pass phrase", "correct horse battery staple", "correct horse battery staple"},
      {"empty", "", ""},
      {"blanks around", "  padded phrase ", "  padded phrase "},
      {"references", "a&amp;b &#233;", "a&b \xC3\xA9"},
      {"bytes above 7f", "\xE6\x97\xA5\xFF", "\xE6\x97\xA5\xFF"},
  };
  for (const OpensslCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    dir.write("configuration.xml", configurationWith("PassFraise=\"" + c.attribute + "\""));
    const ProgramRun run = runProgram(dir, "", false);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string printedKey = dumpedHex(run.out, "Key         : ");
    const std::string printedCrypt = dumpedHex(run.out, "Crypt data  : ");

    dir.write("phrase.bin", c.passPhrase);
    dir.write("plain.bin", std::string("\x00\x01\x02\x03", 4));
    const WorkingDirectory cwd(dir.path());
    ASSERT_EQ(runCommand("openssl dgst -sha256 -r <phrase.bin >digest.txt"), 0);
    const std::string digest = dir.read("digest.txt").substr(0, 64);
    std::string key;  // the bytes at even positions
    for (std::size_t i = 0; i < digest.size(); i += 4) {
      key += digest.substr(i, 2);
    }
    EXPECT_EQ(printedKey, key);

    ASSERT_EQ(runCommand("openssl enc -aes-128-cbc -K " + key + " -iv " + kIv +
                         " -in plain.bin -out cipher.bin"),
              0);
    EXPECT_EQ(printedCrypt, toHex(dir.read("cipher.bin")));
  }
}

}  // namespace
