#include "config/configuration.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <locale>

boost::optional<std::string> loadPassPhrase(const std::string& fileName) {
  boost::property_tree::ptree tree;
  // Flags 0 and an untouched locale: bytes reach the tree as stored.
  boost::property_tree::read_xml(fileName, tree, 0, std::locale());
  return tree.get_optional<std::string>("Documents.DataFormat.Encryption.<xmlattr>.PassFraise");
}
