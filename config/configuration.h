// Reading the pass phrase from the XML configuration file.
#pragma once

#include <boost/optional.hpp>

#include <string>

// The value of Documents/DataFormat/Encryption/@PassFraise, which may be
// empty, or none when the file is well-formed but lacks it. Throws
// boost::property_tree::xml_parser::xml_parser_error when the file cannot be
// opened or read or is not well-formed XML.
boost::optional<std::string> loadPassPhrase(const std::string& fileName);
