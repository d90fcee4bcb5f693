#include "config/nesting_guard.h"

#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

void checkNestingDepth(const std::string& content, const std::string& fileName) {
  const std::size_t size = content.size();
  std::size_t pos = 0;
  std::size_t depth = 0;
  unsigned long line = 1;

  // Moves past the next `end`; false when the content stops before it.
  auto skipPast = [&](const char* end) {
    const std::size_t found = content.find(end, pos);
    if (found == std::string::npos) {
      return false;
    }
    const std::size_t next = found + std::char_traits<char>::length(end);
    line += static_cast<unsigned long>(std::count(content.begin() + static_cast<long>(pos),
                                                  content.begin() + static_cast<long>(next), '\n'));
    pos = next;
    return true;
  };
  auto startsWith = [&](const char* text) {
    return content.compare(pos, std::char_traits<char>::length(text), text) == 0;
  };

  while (pos < size) {
    const char c = content[pos];
    if (c != '<') {
      line += c == '\n' ? 1 : 0;
      ++pos;
      continue;
    }
    bool complete = true;
    if (startsWith("<!--")) {
      complete = skipPast("-->");
    } else if (startsWith("<![CDATA[")) {
      complete = skipPast("]]>");
    } else if (startsWith("<?")) {
      complete = skipPast("?>");
    } else if (startsWith("</")) {
      complete = skipPast(">");
      depth -= depth > 0 ? 1 : 0;
    } else {
      // A start tag or a declaration; '>' inside quotes or inside a
      // declaration's [...] subset does not end it.
      const bool declaration = startsWith("<!");
      const unsigned long tagLine = line;
      char quote = 0;
      int brackets = 0;
      std::size_t end = pos + 1;
      for (; end < size; ++end) {
        const char t = content[end];
        line += t == '\n' ? 1 : 0;
        if (quote != 0) {
          quote = t == quote ? 0 : quote;
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (declaration && (t == '[' || t == ']')) {
          brackets += t == '[' ? 1 : -1;
        } else if (t == '>' && brackets <= 0) {
          break;
        }
      }
      if (end >= size) {
        return;
      }
      if (!declaration && content[end - 1] != '/' && ++depth > kMaxNestingDepth) {
        throw boost::property_tree::xml_parser::xml_parser_error("elements nested too deep",
                                                                 fileName, tagLine);
      }
      pos = end + 1;
    }
    if (!complete) {
      return;  // cut short: the XML reader says so
    }
  }
}

void checkFileNestingDepth(const std::string& fileName) {
  std::ifstream stream(fileName, std::ios::binary);
  if (!stream) {
    return;
  }
  std::string content;
  try {
    content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // libstdc++ throws from a failed read; report it the way the XML reader
    // reports a read error rather than let it end the program.
    throw boost::property_tree::xml_parser::xml_parser_error("read error", fileName, 0);
  }
  checkNestingDepth(content, fileName);
}
