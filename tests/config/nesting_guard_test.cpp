// Deeply nested files must be refused before the recursive XML reader
// overflows the stack; ordinary files must pass untouched.
#include "config/nesting_guard.h"
#include "config/configuration.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include <cstddef>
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

// The depth the reader reaches behind each kind of markup, read as the
// reader reads it: a walk that skipped further than the reader would miss
// elements it descends into.
TEST(NestingGuard, MeasuresTheDepthTheReaderReaches) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t depth;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"innermost empty-element tag counts", "<a><b><c/></b></a>", 3},
      {"innermost start and end tag count alike", "<a><b><c></c></b></a>", 3},
      {"siblings", "<a><b/><b></b><b/></a>", 2},
      {"text between", "<a> t > <b>u</b> </a>", 2},
      {"end tags close whatever their name", "<a></x><b></y><c/>", 1},
      {"element cut short still counts", "<a><b><c", 3},
      {"comment is text", "<a><!-- <b><c> --></a>", 1},
      {"CDATA is text", "<a><![CDATA[<b><c>]]></a>", 1},
      {"processing instruction and declaration are text", "<?xml v='>'?><a><?p <b>?></a>", 1},
      {"'>' and '/>' inside attribute values", "<a v='/>' w=\"<b>\"><c/></a>", 2},
      {"quote inside the other quote", "<a v=\"'\" w='\"'><b/></a>", 2},
      {"quotes in an element name are name characters", "<a\"b><c'd><e/>", 3},
      {"quotes in an attribute name are name characters", "<a b\"c='1'><d/></a>", 2},
      {"'<' in an element name is a name character", "<a<b><c/>", 2},
      {"DOCTYPE ends at the first '>', quotes or not", "<!DOCTYPE a 'x><b><c/>", 2},
      {"DOCTYPE subset ends at its bracket, quotes or not", "<!DOCTYPE a [ ']' ><b><c/>", 2},
      {"DOCTYPE subset brackets nest", "<!DOCTYPE a [ [ ] > ] ><b/>", 1},
      {"DOCTYPE needs a blank after its keyword", "<!DOCTYPE[ > ]><b/>", 0},
      {"other declarations end at the first '>', brackets or not", "<!x [ ><b><c/>", 2},
      {"other declarations end at the first '>', quotes or not", "<!x \"><b><c/>", 2},
      {"near-miss comment is a declaration", "<a><!-x> <b/></a>", 2},
      // Empty markup ends where it begins: a walk that looked for its end
      // one character too late would skip to the end marker further on.
      {"empty comment", "<a><!----><b/></a>-->", 2},
      {"empty processing instruction", "<a><?\?><b/></a>?>", 2},
      {"empty CDATA", "<a><![CDATA[]]><b/></a>]]>", 2},
      {"declaration that only begins like a DOCTYPE", "<!DOCTYPEx [><a><b/></a>]>", 2},
      {"the reader stops at a NUL", std::string("<a><b/>\0<c><d><e>", 15), 2},
      {"text outside elements stops the reader", "<a/>x<b><c/>", 1},
      {"an end tag outside elements stops the reader", "</a><b/>", 0},
      {"byte-order mark skipped", "\xEF\xBB\xBF<a><b/></a>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nestingDepth(c.content), c.depth);
  }
}

// The pass-phrase chain with the innermost element `levels` deep, written
// as `innermost` ("<d/>" or "<d></d>").
std::string chainWithInnermostAt(std::size_t levels, const std::string& innermost) {
  const std::size_t between = levels - 4;
  return "<Documents><DataFormat><Encryption PassFraise=\"pp\">" + repeat("<n>", between) +
         innermost + repeat("</n>", between) + "</Encryption></DataFormat></Documents>";
}

// The limit itself, in numbers: 256 levels are read, 257 refused, whether
// the innermost element has an end tag or not.
TEST(NestingGuard, ReadsUpTo256LevelsHoweverTheInnermostIsWritten) {
  for (const std::string innermost : {"<d/>", "<d></d>"}) {
    for (const std::size_t levels : {std::size_t{256}, std::size_t{257}}) {
      SCOPED_TRACE(innermost + " innermost at level " + std::to_string(levels));
      const test_support::ScratchDirectory dir;
      const std::string file =
          dir.write("configuration.xml", chainWithInnermostAt(levels, innermost)).string();
      if (levels == 256) {
        const boost::optional<std::string> value = loadPassPhrase(file);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, "pp");
      } else {
        EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
      }
    }
  }
}

// Deep enough to overflow the stack of the reader, on Linux and under wine.
const std::string& deepNesting() {
  static const std::string nesting = repeat("<a>", 30000) + repeat("</a>", 30000);
  return nesting;
}

const std::string kChain =
    "<Documents><DataFormat><Encryption PassFraise=\"pp\"/></DataFormat></Documents>";

// Tens of thousands of levels behind every kind of markup: refused where
// the reader would descend into them, read where it sees no elements.
TEST(NestingGuard, LoadPassPhraseEndsInAVerdictForDeepNestingBehindEveryMarkup) {
  struct Case {
    const char* name;
    std::string content;
    bool read;  // the pass phrase is read; otherwise the file is refused
  };
  const std::vector<Case> cases = {
      {"plain elements", deepNesting(), false},
      {"after a declaration holding '['", "<!x [>" + deepNesting(), false},
      {"after a declaration holding a quote", "<!x \">" + deepNesting(), false},
      {"after a DOCTYPE holding a quote", "<!DOCTYPE d '>" + deepNesting(), false},
      {"after a DOCTYPE whose subset holds a quoted ']'", "<!DOCTYPE d [ \"]\" >" + deepNesting(),
       false},
      {"inside an element whose name holds a quote", "<a\"b>" + deepNesting(), false},
      {"inside an element whose attribute name holds a quote", "<a b\"c='1'>" + deepNesting(),
       false},
      {"after a comment", "<!-- c -->" + deepNesting(), false},
      {"after CDATA", "<r><![CDATA[c]]>" + deepNesting(), false},
      {"after a processing instruction", "<?p x?>" + deepNesting(), false},
      {"after an empty comment", "<!---->" + deepNesting(), false},
      {"after an empty processing instruction", "<?\?>" + deepNesting(), false},
      {"after an empty CDATA", "<r><![CDATA[]]>" + deepNesting(), false},
      {"after a declaration that only begins like a DOCTYPE", "<!DOCTYPEx [>" + deepNesting(),
       false},
      {"before a NUL", deepNesting() + std::string(1, '\0'), false},
      {"inside a comment", "<!--" + deepNesting() + "-->" + kChain, true},
      {"inside CDATA", "<r><![CDATA[" + deepNesting() + "]]></r>" + kChain, true},
      {"inside a processing instruction", "<?p " + deepNesting() + "?>" + kChain, true},
      {"inside a DOCTYPE subset", "<!DOCTYPE d [" + deepNesting() + "]>" + kChain, true},
      {"inside an attribute value", "<r v='" + deepNesting() + "'/>" + kChain, true},
      {"after a NUL, which ends the file for the reader",
       kChain + std::string(1, '\0') + deepNesting(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDirectory dir;
    const std::string file = dir.write("configuration.xml", c.content).string();
    if (c.read) {
      const boost::optional<std::string> value = loadPassPhrase(file);
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, "pp");
    } else {
      EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
    }
  }
}

// A file deep enough to overflow the stack of the reader: thousands of
// levels, a few tens of kilobytes.
TEST(NestingGuard, LoadPassPhraseRefusesADeeplyNestedFileInsteadOfCrashing) {
  const test_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", repeat("<a>", 30000) + repeat("</a>", 30000)).string();
  EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
}

TEST(NestingGuard, LoadPassPhraseStillReadsTheDeepestAllowedFile) {
  const test_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", chainNested(kMaxNestingDepth - 3)).string();
  const boost::optional<std::string> value = loadPassPhrase(file);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "pp");
}

}  // namespace
