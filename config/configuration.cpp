#include "config/configuration.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <filesystem>
#include <locale>
#include <system_error>

boost::optional<std::string> loadPassPhrase(const std::string& fileName) {
  // libstdc++ opens a directory as if it were a file and then throws
  // std::ios_failure from the first read, which nobody catches; a directory
  // cannot be opened for reading, so say so the way read_xml does.
  std::error_code ignored;
  if (std::filesystem::is_directory(fileName, ignored)) {
    throw boost::property_tree::xml_parser::xml_parser_error("cannot open file", fileName, 0);
  }
  boost::property_tree::ptree tree;
  // Flags 0 and an untouched locale: bytes reach the tree as stored.
  boost::property_tree::read_xml(fileName, tree, 0, std::locale());
  return tree.get_optional<std::string>("Documents.DataFormat.Encryption.<xmlattr>.PassFraise");
}
