// Deeply nested files must be refused before the recursive XML reader
// overflows the stack; ordinary files must pass untouched.
#include "config/nesting_guard.h"
#include "config/configuration.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include <string>
#include <vector>

namespace {

using boost::property_tree::xml_parser::xml_parser_error;

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// The pass-phrase chain with `extra` more levels nested inside Encryption,
// so the deepest element lies at 3 + extra.
std::string chainNested(std::size_t extra) {
  return "<Documents><DataFormat><Encryption PassFraise=\"pp\">" + repeat("<n>", extra) +
         repeat("</n>", extra) + "</Encryption></DataFormat></Documents>";
}

struct DepthCase {
  const char* name;
  std::string content;
  bool refused;
};

TEST(NestingGuard, CountsOnlyOpenElements) {
  const std::vector<DepthCase> cases = {
      {"deepest allowed level", chainNested(kMaxNestingDepth - 3), false},
      {"one level deeper", chainNested(kMaxNestingDepth - 2), true},
      {"many siblings stay shallow", "<a>" + repeat("<b></b><c/>", 5000) + "</a>", false},
      {"empty-element tags add no level", "<a>" + repeat("<b/>", 5000) + "</a>", false},
      {"markup inside comments, CDATA and instructions is text",
       "<a>" + repeat("<!-- <x> --><![CDATA[<y>]]><?p <z>?>", 500) + "</a>", false},
      {"'>' and '/>' inside quoted attribute values",
       repeat("<e v=\"/>\" w='>'>", kMaxNestingDepth) + repeat("</e>", kMaxNestingDepth), false},
      {"a DOCTYPE subset is not an element",
       "<!DOCTYPE d [ <!ELEMENT d ANY> <!ATTLIST d a CDATA '>'> ]>" +
           repeat("<x>", kMaxNestingDepth) + repeat("</x>", kMaxNestingDepth),
       false},
      {"unclosed depth counts although the end tags never come",
       repeat("<x>", kMaxNestingDepth + 1), true},
      {"cut-short markup is left to the XML reader", repeat("<x>", 10) + "<!-- <y>", false},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) {
      EXPECT_THROW(checkNestingDepth(c.content, "configuration.xml"), xml_parser_error);
    } else {
      EXPECT_NO_THROW(checkNestingDepth(c.content, "configuration.xml"));
    }
  }
}

TEST(NestingGuard, ReportsTheLineOfTheTooDeepElement) {
  const std::string content =
      "<r>\n" + repeat("<x>", kMaxNestingDepth - 1) + "\n\n<too\ndeep='\n'>";
  try {
    checkNestingDepth(content, "configuration.xml");
    FAIL() << "no exception";
  } catch (const xml_parser_error& e) {
    EXPECT_EQ(e.filename(), "configuration.xml");
    EXPECT_EQ(e.line(), 4u);
  }
}

// The file that used to overflow the stack of the reader: thousands of
// levels, a few tens of kilobytes.
TEST(NestingGuard, LoadPassPhraseRefusesADeeplyNestedFileInsteadOfCrashing) {
  const testing_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", repeat("<a>", 30000) + repeat("</a>", 30000)).string();
  EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
}

TEST(NestingGuard, LoadPassPhraseStillReadsTheDeepestAllowedFile) {
  const testing_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", chainNested(kMaxNestingDepth - 3)).string();
  const boost::optional<std::string> value = loadPassPhrase(file);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "pp");
}

}  // namespace
