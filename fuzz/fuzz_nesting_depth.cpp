// Any bytes, short enough for the XML reader to take on the stack at any
// depth: the nesting guard's depth against the depth of the tree the reader
// itself builds from the same bytes. The guard may count more levels than
// the tree holds, never fewer, and it refuses no file that the reader
// accepts within the limit.
#include "config/nesting_guard.h"
#include "fuzz/fuzz_check.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using boost::property_tree::ptree;

// A few KiB hold at most some thousand levels of "<a>", which the reader
// takes on the stack even with the sanitizers' larger frames.
constexpr std::size_t kMaxInput = 4096;

// Levels of elements below `tree`; attributes and comments are no elements.
std::size_t elementDepth(const ptree& tree) {
  std::size_t deepest = 0;
  std::vector<std::pair<const ptree*, std::size_t>> pending{{&tree, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const auto& child : *node) {
      if (child.first != "<xmlattr>" && child.first != "<xmlcomment>") {
        pending.emplace_back(&child.second, depth + 1);
      }
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) {
    return 0;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t guardDepth = nestingDepth(bytes);

  std::istringstream stream(bytes);
  ptree tree;
  try {
    boost::property_tree::read_xml(stream, tree, 0);
  } catch (const boost::property_tree::xml_parser::xml_parser_error&) {
    return 0;  // refused: no tree to compare with
  }
  const std::size_t treeDepth = elementDepth(tree);
  FUZZ_CHECK(guardDepth >= treeDepth);
  FUZZ_CHECK(guardDepth <= kMaxNestingDepth || treeDepth > kMaxNestingDepth);
  return 0;
}
