// A configuration file saved with CRLF line ends, as Windows editors do.
// The file is read in the platform's text mode: on Windows each CRLF pair
// reaches the XML reader as one LF and Ctrl-Z ends the file, elsewhere the
// bytes stay as stored. A pass phrase that spans lines therefore holds LF on
// Windows.
#include "config/configuration.h"

#include <gtest/gtest.h>
#include <boost/property_tree/xml_parser.hpp>

#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr bool kTextModeFoldsCrLf = true;
#else
constexpr bool kTextModeFoldsCrLf = false;
#endif

class CrlfConfigTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // Writes the file byte for byte (binary mode) so the CRs really are on disk.
  std::string writeConfig(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    EXPECT_TRUE(out) << "cannot write " << path_.string();
    return path_.string();
  }

 private:
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / "aes-selftest-crlf-configuration.xml";
};

std::string crlfDocument(const std::string& attributeValue) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<Documents>\r\n"
         "  <DataFormat>\r\n"
         "    <Encryption PassFraise=\"" +
         attributeValue +
         "\"/>\r\n"
         "  </DataFormat>\r\n"
         "</Documents>\r\n";
}

struct CrlfCase {
  const char* name;
  std::string attributeValue;  // as stored between the quotes
  std::string onWindows;
  std::string elsewhere;
};

TEST_F(CrlfConfigTest, PassPhraseKeepsTheLineEndsTheTextModeDelivers) {
  const CrlfCase cases[] = {
      // Line ends around the element must not leak into the value.
      {"one line", "correct horse battery staple", "correct horse battery staple",
       "correct horse battery staple"},
      {"two lines", "first\r\nsecond", "first\nsecond", "first\r\nsecond"},
      {"blank lines and blanks at the breaks", "  a \r\n b\r\n\r\nc ", "  a \n b\n\nc ",
       "  a \r\n b\r\n\r\nc "},
      {"line end at both ends", "\r\nmiddle\r\n", "\nmiddle\n", "\r\nmiddle\r\n"},
      // Only a CRLF pair is folded; a lone CR is ordinary data.
      {"lone CR", "a\rb", "a\rb", "a\rb"},
      {"CR CR LF", "a\r\r\nb", "a\r\nb", "a\r\r\nb"},
      // Character references are the XML reader's, after the stream: a CR
      // written as a reference survives on every platform.
      {"CR and LF as references", "a&#13;&#10;b", "a\r\nb", "a\r\nb"},
  };
  for (const CrlfCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeConfig(crlfDocument(c.attributeValue));
    const boost::optional<std::string> passPhrase = loadPassPhrase(file);
    ASSERT_TRUE(passPhrase.has_value());
    EXPECT_EQ(*passPhrase, kTextModeFoldsCrLf ? c.onWindows : c.elsewhere);
  }
}

// A buffer boundary of the text-mode reader must not split a CRLF pair into
// a CR that survives: a long value puts many pairs at every offset.
TEST_F(CrlfConfigTest, LongMultiLineValueFoldsEveryPair) {
  std::string stored;
  std::string expected;
  for (int line = 0; line < 2000; ++line) {
    const std::string text = "line " + std::to_string(line);
    stored += text + "\r\n";
    expected += text + (kTextModeFoldsCrLf ? "\n" : "\r\n");
  }
  const boost::optional<std::string> passPhrase = loadPassPhrase(writeConfig(crlfDocument(stored)));
  ASSERT_TRUE(passPhrase.has_value());
  EXPECT_EQ(*passPhrase, expected);
}

// In text mode a Ctrl-Z byte ends the file on Windows: what follows never
// reaches the reader. Elsewhere it is a byte like any other, here one where
// only markup may stand.
TEST_F(CrlfConfigTest, CtrlZEndsTheFileOnlyInWindowsTextMode) {
  const std::string file = writeConfig(crlfDocument("pp") + "\x1A<unclosed>");
  if (kTextModeFoldsCrLf) {
    const boost::optional<std::string> passPhrase = loadPassPhrase(file);
    ASSERT_TRUE(passPhrase.has_value());
    EXPECT_EQ(*passPhrase, "pp");
  } else {
    EXPECT_THROW(loadPassPhrase(file), boost::property_tree::xml_parser::xml_parser_error);
  }
}

}  // namespace
