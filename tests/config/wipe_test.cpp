// The bytes read from the file and the values in the tree hold the pass
// phrase: they are wiped on every path, seen through a recording
// secureWipe.
#include "config/configuration.h"
#include "tests/support/recording_wipe.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <ios>
#include <string>
#include <thread>
#include <vector>

namespace wipe_record = test_support::wipe_record;

namespace {

bool wasWiped(const std::string& bytes) {
  const auto& wiped = wipe_record::wiped();
  return std::find(wiped.begin(), wiped.end(), bytes) != wiped.end();
}

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

TEST(LoadPassPhraseWipe, WipesTheFileBytesOnEveryPathAndTheTreeValuesOnceRead) {
  struct Case {
    const char* name;
    std::string content;
    bool read;
  };
  const std::string chain =
      "<Documents><DataFormat><Encryption PassFraise=\"secret phrase\" Other=\"other value\"/>"
      "</DataFormat></Documents>";
  const std::vector<Case> cases = {
      {"pass phrase read", chain, true},
      {"refused by the reader", chain + "trailing", false},
      {"refused as nested too deep", chain + repeat("<a>", 300), false},
      // A regular file is read into one block of its size.
      {"a file of 100 KB", "<!--" + std::string(100000, '.') + "-->" + chain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDirectory dir;
    const std::string file = dir.write("configuration.xml", c.content).string();
    wipe_record::reset();
    if (c.read) {
      EXPECT_EQ(loadPassPhrase(file), std::string("secret phrase"));
      EXPECT_TRUE(wasWiped("secret phrase"));
      EXPECT_TRUE(wasWiped("other value"));
    } else {
      EXPECT_THROW(loadPassPhrase(file), boost::property_tree::xml_parser::xml_parser_error);
    }
    EXPECT_TRUE(wasWiped(c.content));
  }
}

#ifndef _WIN32
// A pipe tells no size: its bytes go into a block that doubles as they
// come, and each smaller block, full of the file's first bytes, is wiped
// before it goes.
TEST(LoadPassPhraseWipe, WipesEveryBlockOfAReadThatGrows) {
  const std::string content = "<!--" + std::string(20000, '.') +
                              "--><Documents><DataFormat><Encryption PassFraise=\"secret phrase\"/>"
                              "</DataFormat></Documents>";
  const test_support::ScratchDirectory dir;
  const std::string fifo = (dir.path() / "configuration.xml").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out << content;
  });
  wipe_record::reset();
  EXPECT_EQ(loadPassPhrase(fifo), std::string("secret phrase"));
  writer.join();
  for (const std::size_t block : {std::size_t{4096}, std::size_t{8192}, std::size_t{16384}}) {
    SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
    EXPECT_TRUE(wasWiped(content.substr(0, block)));
  }
  EXPECT_TRUE(wasWiped(content));
}
#endif

}  // namespace
