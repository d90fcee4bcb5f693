// Splits what a call wrote to standard error into its lines, so tests can
// compare them exactly and in order.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Every line must end with '\n'; a trailing piece without one is kept with a
// marker so that a missing line end fails the comparison visibly.
inline std::vector<std::string> errorLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + " <no line end>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace test_support
