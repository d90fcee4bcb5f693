#include "config/configuration.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using boost::property_tree::xml_parser::xml_parser_error;

enum class Outcome { value, none, throws };

struct ReaderCase {
  const char* name;
  std::string content;  // the file's bytes
  Outcome outcome;
  std::string value;  // the pass phrase, for Outcome::value
};

// The usual chain with one attribute; `attribute` is written as it stands
// in the file, quotes and references included.
std::string chain(const std::string& attribute) {
  return "<Documents>\n  <DataFormat>\n    <Encryption " + attribute +
         "/>\n  </DataFormat>\n</Documents>\n";
}

std::string utf16LittleEndianWithBom(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

const std::vector<ReaderCase>& readerCases() {
  static const std::vector<ReaderCase> cases = {
      // What the file yields when it is well-formed.
      {"empty file", "", Outcome::none, ""},
      {"whitespace only", " \n\t\r\n  ", Outcome::none, ""},
      {"empty value", chain("PassFraise=\"\""), Outcome::value, ""},
      {"blanks kept", chain("PassFraise=\" abc \""), Outcome::value, " abc "},
      {"inner whitespace not normalised", chain("PassFraise=\"a  \tb\""), Outcome::value, "a  \tb"},
      {"value spanning lines keeps its line feed", chain("PassFraise=\"first\nsecond\""),
       Outcome::value, "first\nsecond"},
      {"apostrophes as quotation marks", chain("PassFraise='say \"hi\"'"), Outcome::value,
       "say \"hi\""},
      {"ampersand reference", chain("PassFraise=\"a&amp;b\""), Outcome::value, "a&b"},
      {"predefined references", chain("PassFraise=\"&lt;&gt;&quot;&apos;\""), Outcome::value,
       "<>\"'"},
      {"decimal reference as UTF-8", chain("PassFraise=\"&#233;\""), Outcome::value, "\xC3\xA9"},
      {"hexadecimal references as UTF-8", chain("PassFraise=\"&#x41;&#x20ac;\""), Outcome::value,
       "A\xE2\x82\xAC"},
      {"unknown reference stays as written", chain("PassFraise=\"&nbsp;\""), Outcome::value,
       "&nbsp;"},
      {"reference to character 0 is a NUL", chain("PassFraise=\"a&#0;b\""), Outcome::value,
       std::string("a\0b", 3)},
      {"bytes above 7f unchanged", chain("PassFraise=\"caf\xE9 \xE6\x97\xA5\xFF\""), Outcome::value,
       "caf\xE9 \xE6\x97\xA5\xFF"},
      {"other attributes around it", chain("Before=\"1\" PassFraise=\"pp\" After=\"2\""),
       Outcome::value, "pp"},
      {"two PassFraise attributes: the first", chain("PassFraise=\"first\" PassFraise=\"second\""),
       Outcome::value, "first"},

      // Lookup: the first namesake at every level, names byte for byte.
      {"second Encryption not consulted",
       "<Documents><DataFormat><Encryption Other=\"x\"/><Encryption PassFraise=\"pp\"/>"
       "</DataFormat></Documents>",
       Outcome::none, ""},
      {"second Documents not consulted",
       "<Documents/><Documents><DataFormat><Encryption PassFraise=\"pp\"/></DataFormat>"
       "</Documents>",
       Outcome::none, ""},
      {"attribute name case differs", chain("passFraise=\"pp\""), Outcome::none, ""},
      {"element name case differs",
       "<Documents><DataFormat><encryption PassFraise=\"pp\"/></DataFormat></Documents>",
       Outcome::none, ""},
      {"child element in place of the attribute",
       "<Documents><DataFormat><Encryption><PassFraise>pp</PassFraise></Encryption>"
       "</DataFormat></Documents>",
       Outcome::none, ""},
      {"chain one level short", "<Documents><Encryption PassFraise=\"pp\"/></Documents>",
       Outcome::none, ""},

      // What may stand around the chain.
      {"comment before Documents", "<!-- settings -->\n" + chain("PassFraise=\"pp\""),
       Outcome::value, "pp"},
      {"declaration naming another encoding",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n" + chain("PassFraise=\"pp\""),
       Outcome::value, "pp"},
      {"DOCTYPE with internal subset",
       "<!DOCTYPE Documents [\n  <!ENTITY x \"y\">\n]>\n" + chain("PassFraise=\"pp\""),
       Outcome::value, "pp"},
      {"other top-level element before Documents",
       "<Other><Documents/></Other>\n" + chain("PassFraise=\"pp\""), Outcome::value, "pp"},
      {"all of them together",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- c -->\n<!DOCTYPE Documents>\n"
       "<?app hint?>\n<Other/>\n" +
           chain("PassFraise=\"pp\"") + "<!-- trailing comment -->\n",
       Outcome::value, "pp"},
      {"text and CDATA inside the chain",
       "<Documents>text<DataFormat><![CDATA[<x>]]><Encryption PassFraise=\"pp\">body"
       "</Encryption></DataFormat></Documents>",
       Outcome::value, "pp"},
      {"wrong end-tag name accepted",
       "<Documents><DataFormat><Encryption PassFraise=\"pp\"/></DataFormat></Wrong>",
       Outcome::value, "pp"},
      {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF" + chain("PassFraise=\"pp\""), Outcome::value,
       "pp"},

      // Not well-formed.
      {"UTF-16 with byte-order mark", utf16LittleEndianWithBom(chain("PassFraise=\"pp\"")),
       Outcome::throws, ""},
      {"text after the last end tag", chain("PassFraise=\"pp\"") + "trailing", Outcome::throws, ""},
      {"document cut short", "<Documents><DataFormat><Encryption PassFraise=\"pp\"/></DataFormat>",
       Outcome::throws, ""},
      {"tag cut short", "<Documents><DataFormat><Encryption PassFraise=\"pp\"", Outcome::throws,
       ""},
      {"value without quotation marks", chain("PassFraise=pp"), Outcome::throws, ""},

      // Well-formed, but the reader ends a DOCTYPE at the first '>' outside
      // brackets it counts, whatever quotes or comments say.
      {"DOCTYPE with '>' in a quoted system identifier",
       "<!DOCTYPE Documents SYSTEM \"a>b\">\n" + chain("PassFraise=\"pp\""), Outcome::throws, ""},
      {"DOCTYPE subset with ']' in an entity value",
       "<!DOCTYPE Documents [ <!ENTITY e \"]\"> ]>\n" + chain("PassFraise=\"pp\""), Outcome::throws,
       ""},
      {"DOCTYPE subset with ']' in a comment",
       "<!DOCTYPE Documents [ <!-- ] --> ]>\n" + chain("PassFraise=\"pp\""), Outcome::throws, ""},
  };
  return cases;
}

// Each case gets a directory of its own, so no file of another case can
// leak into it.
TEST(LoadPassPhrase, ReadsFixtureFiles) {
  for (const ReaderCase& c : readerCases()) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDirectory dir;
    const std::string file = dir.write("configuration.xml", c.content).string();

    switch (c.outcome) {
      case Outcome::value: {
        const boost::optional<std::string> result = loadPassPhrase(file);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.value);
        break;
      }
      case Outcome::none:
        EXPECT_FALSE(loadPassPhrase(file).has_value());
        break;
      case Outcome::throws:
        EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
        break;
    }
  }
}

// A missing file and a directory of that name look alike to the caller.
TEST(LoadPassPhrase, UnopenableFileThrowsCannotOpenAtLineZero) {
  struct Case {
    const char* name;
    bool makeDirectory;
  };
  const Case cases[] = {{"missing file", false}, {"directory in place of the file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDirectory dir;
    const std::filesystem::path path = dir.path() / "configuration.xml";
    if (c.makeDirectory) {
      std::filesystem::create_directory(path);
    }
    try {
      loadPassPhrase(path.string());
      ADD_FAILURE() << "no exception";
    } catch (const xml_parser_error& e) {
      EXPECT_EQ(e.message(), "cannot open file");
      EXPECT_EQ(e.filename(), path.string());
      EXPECT_EQ(e.line(), 0u);
    }
  }
}

// The line number counts the line feeds before the point of failure; the
// driver hides it, but a wrong count would point an operator at the wrong
// line when the file is opened in a reader of its own.
TEST(LoadPassPhrase, ParseErrorCarriesItsLine) {
  const test_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", chain("PassFraise=\"pp\"") + "x").string();
  try {
    loadPassPhrase(file);
    FAIL() << "no exception for text after the last end tag";
  } catch (const xml_parser_error& e) {
    EXPECT_EQ(e.line(), 6u);
    EXPECT_EQ(e.filename(), file);
  }
}

// The reader's counter for a numeric reference is an unsigned long: where
// that has 32 bits, 2^32 + 65 wraps to 'A'; where it has 64, the number is
// no character and the file is refused.
TEST(LoadPassPhrase, NumericReferenceBeyond32BitsWrapsOnlyWithA32BitLong) {
  const test_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", chain("PassFraise=\"&#4294967361;\"")).string();
  if (sizeof(unsigned long) == 4) {
    const boost::optional<std::string> result = loadPassPhrase(file);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "A");
  } else {
    EXPECT_THROW(loadPassPhrase(file), xml_parser_error);
  }
}

// The example chain padded to exactly `size` bytes: with one comment, or
// with the shape that costs the reader most memory per byte, empty
// elements with an attribute.
std::string configurationOfSize(std::size_t size, bool elements) {
  const std::string head = "<Documents><DataFormat><Encryption PassFraise=\"pp\"/>";
  const std::string tail = "</DataFormat></Documents>\n";
  std::string body = elements ? "" : "<!--";
  const std::string element = "<a b=\"\"/>";
  const std::size_t room = size - head.size() - tail.size() - (elements ? 0 : 3);
  while (elements && body.size() + element.size() <= room) {
    body += element;
  }
  body.resize(room, elements ? ' ' : '.');
  return head + body + (elements ? "" : "-->") + tail;
}

// 1 MiB is the most that is read; a file one byte larger is refused at
// line 0, before anything is parsed.
TEST(LoadPassPhrase, ReadsUpTo1MiBAndRefusesOneByteMore) {
  for (const bool elements : {false, true}) {
    for (const std::size_t size : {std::size_t{1048576}, std::size_t{1048577}}) {
      SCOPED_TRACE(std::to_string(size) + (elements ? " bytes of elements" : " bytes, a comment"));
      const test_support::ScratchDirectory dir;
      const std::string content = configurationOfSize(size, elements);
      ASSERT_EQ(content.size(), size);
      const std::string file = dir.write("configuration.xml", content).string();
      if (size == kMaxConfigurationSize) {
        const boost::optional<std::string> result = loadPassPhrase(file);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, "pp");
        continue;
      }
      try {
        loadPassPhrase(file);
        ADD_FAILURE() << "no exception";
      } catch (const xml_parser_error& e) {
        EXPECT_EQ(e.filename(), file);
        EXPECT_EQ(e.line(), 0u);
      }
    }
  }
}

#ifndef _WIN32
// A source without end is read only up to the limit.
TEST(LoadPassPhrase, EndlessSourceIsRefused) {
  const test_support::ScratchDirectory dir;
  const std::filesystem::path path = dir.path() / "configuration.xml";
  std::filesystem::create_symlink("/dev/zero", path);
  EXPECT_THROW(loadPassPhrase(path.string()), xml_parser_error);
}

// Reading a process's own memory from offset 0 fails with an I/O error
// once opened: a file that opens and then cannot be read.
TEST(LoadPassPhrase, FailedReadThrowsReadErrorAtLineZero) {
  const std::string file = "/proc/self/mem";
  if (!std::filesystem::exists(file)) {
    GTEST_SKIP() << "no " << file;
  }
  try {
    loadPassPhrase(file);
    ADD_FAILURE() << "no exception";
  } catch (const xml_parser_error& e) {
    EXPECT_EQ(e.message(), "read error");
    EXPECT_EQ(e.filename(), file);
    EXPECT_EQ(e.line(), 0u);
  }
}
#endif

}  // namespace
