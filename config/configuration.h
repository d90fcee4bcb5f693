// Reading the pass phrase from the XML configuration file.
#pragma once

#include <boost/optional.hpp>

#include <cstddef>
#include <string>

// The largest configuration file read, in bytes (1 MiB); anything larger
// is refused, and reading stops one byte past it. The XML reader and its
// tree take up to about 120 bytes of memory per byte of a file of small
// elements with attributes, so 1 MiB keeps any file near 128 MiB; real
// configurations are a few hundred bytes.
constexpr std::size_t kMaxConfigurationSize = std::size_t{1} * 1024 * 1024;

// The value of Documents/DataFormat/Encryption/@PassFraise, which may be
// empty, or none when the reader accepts the file but it lacks the
// attribute. Throws boost::property_tree::xml_parser::xml_parser_error when
// the file cannot be opened or read, is larger than kMaxConfigurationSize,
// is nested too deep, or is refused by the XML reader.
boost::optional<std::string> loadPassPhrase(const std::string& fileName);
