#include "config/nesting_guard.h"

#include <boost/property_tree/detail/rapidxml.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// The walk below takes the reader's steps over the text in the order its
// parser takes them, with a counter where the parser recurses. It must
// recognise each kind of markup exactly where the reader does and skip it
// exactly as far, because a walk that skips further than the reader can miss
// elements the reader descends into. Where the reader's own rules are odd
// (a DOCTYPE ends at the first '>' outside brackets, quotes or not; other
// "<!" declarations at the first '>'; names may hold quotes and '<'), the
// walk follows them. The character classes are the reader's own tables.
namespace {

using ReaderTables = boost::property_tree::detail::rapidxml::internal::lookup_tables<0>;

bool inClass(const unsigned char (&table)[256], char c) {
  return table[static_cast<unsigned char>(c)] != 0;
}

struct Walk {
  std::string_view text;  // up to the first NUL: the reader stops there
  std::size_t limit;      // the walk stops once more elements than this are open
  std::size_t pos = 0;
  std::size_t depth = 0;                           // elements open
  std::size_t deepest = 0;                         // the most elements open at any point
  std::size_t tooDeepAt = std::string_view::npos;  // the '<' of the element beyond the limit
};

// What lies `ahead` characters on; the end of the text reads as NUL, as the
// reader's terminated copy does.
char peek(const Walk& w, std::size_t ahead = 0) {
  return w.pos + ahead < w.text.size() ? w.text[w.pos + ahead] : '\0';
}

bool startsWith(const Walk& w, std::string_view prefix) {
  return w.text.substr(w.pos, prefix.size()) == prefix;
}

void skipWhile(Walk& w, const unsigned char (&table)[256]) {
  while (w.pos < w.text.size() && inClass(table, w.text[w.pos])) {
    ++w.pos;
  }
}

// Moves past the next `end`; false when the text stops before it, where the
// reader reports unexpected end of data.
bool skipPast(Walk& w, std::string_view end) {
  const std::size_t found = w.text.find(end, w.pos);
  if (found == std::string_view::npos) {
    return false;
  }
  w.pos = found + end.size();
  return true;
}

// After "<!DOCTYPE" and one blank: up to the first '>' outside brackets.
// Brackets nest by plain counting; quotes and comments mean nothing.
bool skipDoctype(Walk& w) {
  while (w.pos < w.text.size()) {
    const char c = w.text[w.pos++];
    if (c == '>') {
      return true;
    }
    if (c == '[') {
      for (int open = 1; open > 0; ++w.pos) {
        if (w.pos == w.text.size()) {
          return false;
        }
        open += w.text[w.pos] == '[' ? 1 : 0;
        open -= w.text[w.pos] == ']' ? 1 : 0;
      }
    }
  }
  return false;
}

// After "<!": a comment, CDATA, a DOCTYPE, or any other declaration, which
// the reader skips to its first '>'.
bool skipDeclaration(Walk& w) {
  if (startsWith(w, "!--")) {
    w.pos += 3;
    return skipPast(w, "-->");
  }
  if (startsWith(w, "![CDATA[")) {
    w.pos += 8;
    return skipPast(w, "]]>");
  }
  if (startsWith(w, "!DOCTYPE") && inClass(ReaderTables::lookup_whitespace, peek(w, 8))) {
    w.pos += 9;
    return skipDoctype(w);
  }
  ++w.pos;
  return skipPast(w, ">");
}

// After "<" and a name character: the start tag with its attributes. The
// element counts from its name on, whether its content follows or "/>"
// closes it at once: the reader descends into it either way. A quote opens
// a value only after '='; a value ends at the same quote. References in a
// value can stop the reader early, never late, so the walk does not read
// them.
bool readStartTag(Walk& w, std::size_t tagStart) {
  const std::size_t nameStart = w.pos;
  skipWhile(w, ReaderTables::lookup_node_name);
  if (w.pos == nameStart) {
    return false;
  }
  w.deepest = std::max(w.deepest, ++w.depth);
  if (w.depth > w.limit) {
    w.tooDeepAt = tagStart;
    return false;
  }
  skipWhile(w, ReaderTables::lookup_whitespace);
  while (inClass(ReaderTables::lookup_attribute_name, peek(w))) {
    skipWhile(w, ReaderTables::lookup_attribute_name);
    skipWhile(w, ReaderTables::lookup_whitespace);
    if (peek(w) != '=') {
      return false;
    }
    ++w.pos;
    skipWhile(w, ReaderTables::lookup_whitespace);
    const char quote = peek(w);
    if (quote != '"' && quote != '\'') {
      return false;
    }
    ++w.pos;
    if (!skipPast(w, std::string_view(&quote, 1))) {
      return false;
    }
    skipWhile(w, ReaderTables::lookup_whitespace);
  }
  if (peek(w) == '>') {
    ++w.pos;
    return true;
  }
  if (peek(w) == '/' && peek(w, 1) == '>') {
    w.pos += 2;
    --w.depth;
    return true;
  }
  return false;
}

// After "</" inside an element: any name (the reader does not compare it),
// blanks, '>'.
bool readEndTag(Walk& w) {
  skipWhile(w, ReaderTables::lookup_node_name);
  skipWhile(w, ReaderTables::lookup_whitespace);
  if (peek(w) != '>') {
    return false;
  }
  ++w.pos;
  --w.depth;
  return true;
}

// At a '<' where the reader expects a node; false where the reader stops.
bool readNode(Walk& w) {
  const std::size_t tagStart = w.pos++;
  if (w.depth > 0 && peek(w) == '/') {
    ++w.pos;
    return readEndTag(w);
  }
  switch (peek(w)) {
    case '?':  // an XML declaration or a processing instruction
      ++w.pos;
      return skipPast(w, "?>");
    case '!':
      return skipDeclaration(w);
    default:
      return readStartTag(w, tagStart);
  }
}

// Between nodes: outside every element only blanks may stand, and the text
// may end there; inside an element anything up to the next '<' is text,
// whose references again can only stop the reader early.
bool reachNode(Walk& w) {
  if (w.depth == 0) {
    skipWhile(w, ReaderTables::lookup_whitespace);
    return peek(w) == '<';
  }
  w.pos = std::min(w.text.find('<', w.pos), w.text.size());
  return w.pos < w.text.size();
}

Walk walk(std::string_view content, std::size_t limit) {
  Walk w{content.substr(0, content.find('\0')), limit};
  if (startsWith(w, "\xEF\xBB\xBF")) {
    w.pos = 3;
  }
  while (reachNode(w) && readNode(w)) {
  }
  return w;
}

}  // namespace

std::size_t nestingDepth(std::string_view content) {
  return walk(content, std::numeric_limits<std::size_t>::max()).deepest;
}

void checkNestingDepth(std::string_view content, const std::string& fileName) {
  const Walk w = walk(content, kMaxNestingDepth);
  if (w.tooDeepAt != std::string_view::npos) {
    const auto line = 1 + std::count(content.begin(), content.begin() + w.tooDeepAt, '\n');
    throw boost::property_tree::xml_parser::xml_parser_error("elements nested too deep", fileName,
                                                             static_cast<unsigned long>(line));
  }
}
