// The bytes read from the file and the values in the tree hold the pass
// phrase: they are wiped on every path, seen through a recording
// secureWipe.
#include "config/configuration.h"
#include "tests/support/recording_wipe.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <string>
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
      // Larger than the first block the file is read into.
      {"read in several blocks", "<!--" + std::string(100000, '.') + "-->" + chain, true},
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

}  // namespace
