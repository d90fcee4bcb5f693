#include "config/configuration.h"

#include "config/nesting_guard.h"
#include "wipe/secure_wipe.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace {

using boost::property_tree::ptree;
using boost::property_tree::xml_parser::xml_parser_error;

// The file's bytes as read; they hold the pass phrase, so they are wiped
// before they are freed.
struct FileBytes {
  std::string text;

  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { secureWipe(text); }
};

// Hands bytes already in memory to read_xml, which reads from a stream,
// without a copy of its own.
class BytesBuffer : public std::streambuf {
 public:
  explicit BytesBuffer(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
};

// Moves the first `used` bytes to a block of `size` bytes, wiping the old
// block before it goes.
void growTo(std::string& bytes, std::size_t used, std::size_t size) {
  std::string larger(size, '\0');
  std::copy_n(bytes.begin(), used, larger.begin());
  secureWipe(bytes);
  bytes.swap(larger);
}

// Reads `stream` into `bytes` up to its end, but never more than
// kMaxConfigurationSize + 1 bytes, so an endless source ends too.
void readAtMost(std::istream& stream, std::size_t hint, std::string& bytes,
                const std::string& fileName) {
  const std::size_t most = kMaxConfigurationSize + 1;
  bytes.assign(std::clamp<std::size_t>(hint + 1, 4096, most), '\0');
  std::size_t used = 0;
  for (;;) {
    stream.read(&bytes[used], static_cast<std::streamsize>(bytes.size() - used));
    used += static_cast<std::size_t>(stream.gcount());
    if (used == most || !stream) {
      break;
    }
    growTo(bytes, used, std::min(bytes.size() * 2, most));
  }
  // A read that fails sets badbit; libstdc++'s exception from it stays
  // inside read().
  if (stream.bad()) {
    throw xml_parser_error("read error", fileName, 0);
  }
  if (used > kMaxConfigurationSize) {
    throw xml_parser_error("file too large", fileName, 0);
  }
  bytes.resize(used);
}

ptree readTree(const std::string& fileName) {
  // One status query for two answers. The size of a regular file, to read
  // it into one block; a device or a pipe tells nothing and its block grows
  // as it is read. And whether it is a directory: libstdc++ opens one as if
  // it were a file and then fails the first read; a directory cannot be
  // opened for reading, so say so the way read_xml does.
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  if (error == std::errc::is_a_directory) {
    throw xml_parser_error("cannot open file", fileName, 0);
  }
  // Text mode, as read_xml opens a file: on Windows CR LF arrives as LF and
  // Ctrl-Z ends the file.
  std::ifstream stream(fileName);
  if (!stream) {
    throw xml_parser_error("cannot open file", fileName, 0);
  }
  FileBytes bytes;
  readAtMost(stream, error ? 0 : static_cast<std::size_t>(size), bytes.text, fileName);
  stream.close();

  // The guard and the reader see the same bytes.
  checkNestingDepth(bytes.text, fileName);
  BytesBuffer buffer(bytes.text);
  std::istream in(&buffer);
  ptree tree;
  try {
    // Flags 0 and an untouched locale: bytes reach the tree as stored.
    boost::property_tree::read_xml(in, tree, 0);
  } catch (const xml_parser_error& e) {
    // A stream has no name; the file has.
    throw xml_parser_error(e.message(), fileName, e.line());
  }
  return tree;
}

// Every value in the tree: the pass phrase, and whatever else the file
// holds next to it.
void wipeValues(ptree& tree) {
  std::vector<ptree*> pending{&tree};
  while (!pending.empty()) {
    ptree* node = pending.back();
    pending.pop_back();
    secureWipe(node->data());
    for (auto& child : *node) {
      pending.push_back(&child.second);
    }
  }
}

}  // namespace

boost::optional<std::string> loadPassPhrase(const std::string& fileName) {
  ptree tree = readTree(fileName);
  boost::optional<std::string> passPhrase =
      tree.get_optional<std::string>("Documents.DataFormat.Encryption.<xmlattr>.PassFraise");
  wipeValues(tree);
  return passPhrase;
}
