// Refusing configuration files nested deeper than the XML reader can take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Boost's XML reader recurses once per element level, both while parsing
// and while building the tree, so a file nested some thousands of levels
// deep overflows the stack. Far deeper than any real configuration.
constexpr std::size_t kMaxNestingDepth = 256;

// The deepest level of elements Boost's XML reader (read_xml, flags 0)
// reaches in `content`, up to where it finishes or stops at an error: its
// depth of recursion. Never less than the depth of the element tree it
// builds from the same bytes.
std::size_t nestingDepth(std::string_view content);

// Throws boost::property_tree::xml_parser::xml_parser_error, with the line of
// the element that goes too deep, when the reader would reach more than
// kMaxNestingDepth levels of elements in `content`, however the innermost
// one is written. Everything else is left to the XML reader, which reports
// malformed content itself.
void checkNestingDepth(std::string_view content, const std::string& fileName);
