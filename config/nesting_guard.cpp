#include "config/nesting_guard.h"

#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

struct Cursor {
  const std::string& text;
  std::size_t pos = 0;
  unsigned long line = 1;
};

bool startsWith(const Cursor& at, const char* prefix) {
  return at.text.compare(at.pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

void moveTo(Cursor& at, std::size_t next) {
  const auto begin = at.text.begin();
  at.line +=
      static_cast<unsigned long>(std::count(begin + static_cast<std::ptrdiff_t>(at.pos),
                                            begin + static_cast<std::ptrdiff_t>(next), '\n'));
  at.pos = next;
}

// Moves past the next `end`; false when the text stops before it.
bool skipPast(Cursor& at, const char* end) {
  const std::size_t found = at.text.find(end, at.pos);
  if (found == std::string::npos) {
    return false;
  }
  moveTo(at, found + std::char_traits<char>::length(end));
  return true;
}

// Moves past the '>' that ends the tag or declaration at `at`; a '>' inside
// quotes, or inside a declaration's [...] subset, does not end it. Returns
// the position of that '>', or npos when the text stops before it.
std::size_t skipTag(Cursor& at, bool declaration) {
  char quote = '\0';
  int brackets = 0;
  for (std::size_t i = at.pos + 1; i < at.text.size(); ++i) {
    const char c = at.text[i];
    if (quote != '\0') {
      if (c == quote) {
        quote = '\0';
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (declaration && (c == '[' || c == ']')) {
      brackets += c == '[' ? 1 : -1;
    } else if (c == '>' && brackets <= 0) {
      moveTo(at, i + 1);
      return i;
    }
  }
  return std::string::npos;
}

struct Skipped {
  const char* start;
  const char* end;
};

// Markup whose content is text to the element structure.
constexpr Skipped kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

}  // namespace

void checkNestingDepth(const std::string& content, const std::string& fileName) {
  Cursor at{content};
  std::size_t depth = 0;
  while (at.pos < content.size()) {
    const std::size_t open = content.find('<', at.pos);
    if (open == std::string::npos) {
      return;
    }
    moveTo(at, open);
    const Skipped* skipped =
        std::find_if(std::begin(kSkipped), std::end(kSkipped),
                     [&](const Skipped& s) { return startsWith(at, s.start); });
    bool complete = true;
    if (skipped != std::end(kSkipped)) {
      complete = skipPast(at, skipped->end);
    } else if (startsWith(at, "</")) {
      complete = skipPast(at, ">");
      depth -= depth > 0 ? 1 : 0;
    } else {
      const bool declaration = startsWith(at, "<!");
      const unsigned long tagLine = at.line;
      const std::size_t close = skipTag(at, declaration);
      complete = close != std::string::npos;
      const bool opensElement = complete && !declaration && content[close - 1] != '/';
      if (opensElement && ++depth > kMaxNestingDepth) {
        throw boost::property_tree::xml_parser::xml_parser_error("elements nested too deep",
                                                                 fileName, tagLine);
      }
    }
    if (!complete) {
      return;  // cut short: the XML reader reports it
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
