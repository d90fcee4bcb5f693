// Refusing configuration files nested deeper than the XML reader can take.
#pragma once

#include <cstddef>
#include <string>

// Boost's XML reader recurses once per element level, both while parsing
// and while building the tree, so a file nested some thousands of levels
// deep overflows the stack. Far deeper than any real configuration.
constexpr std::size_t kMaxNestingDepth = 256;

// Throws boost::property_tree::xml_parser::xml_parser_error, with the line of
// the element that goes too deep, when an element in `content` lies more than
// kMaxNestingDepth levels deep. Everything else is left to the XML reader,
// which reports malformed content itself.
void checkNestingDepth(const std::string& content, const std::string& fileName);

// The same for a file. A file that cannot be opened is left to the XML
// reader; one that fails while being read throws "read error".
void checkFileNestingDepth(const std::string& fileName);
