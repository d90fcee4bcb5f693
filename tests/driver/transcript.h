// What a run is expected to show: standard output, standard error and both
// merged in the order the lines were written.
#pragma once

#include <string>
#include <utility>

namespace test_support {

class Transcript {
 public:
  // `lineEnd` is what a line end becomes where the output is looked at.
  explicit Transcript(std::string lineEnd = "\n") : lineEnd_(std::move(lineEnd)) {}

  // A line on standard output, with its line end.
  Transcript& out(const std::string& line) { return add(out_, line + lineEnd_); }
  // A line on standard error, with its line end.
  Transcript& err(const std::string& line) { return add(err_, line + lineEnd_); }
  // Text on standard output without a line end, like the Enter prompt.
  Transcript& outText(const std::string& text) { return add(out_, text); }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  const std::string& merged() const { return merged_; }

 private:
  Transcript& add(std::string& stream, const std::string& text) {
    stream += text;
    merged_ += text;
    return *this;
  }

  std::string lineEnd_;
  std::string out_;
  std::string err_;
  std::string merged_;
};

}  // namespace test_support
