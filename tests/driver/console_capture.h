// In-process stand-ins for the console: std::cout, std::cerr and std::cin
// get in-memory buffers for the lifetime of a ConsoleCapture. The streams
// keep their set-up (std::cerr unit-buffered, both std::cerr and std::cin
// tied to std::cout), so flushes happen where they would on a console.
#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace test_support {

// A sink that holds what its stream writes until the stream is flushed, as
// a console's buffer does: only a flush moves the text into the record, so
// the merged record keeps the order in which the two streams were flushed.
// A line end that is not flushed before the stream writes on is marked with
// kNotFlushed in the record, and text still held when the capture ends is
// left out of it, so comparing the record with the expected text shows any
// missing flush.
class RecordingBuffer : public std::streambuf {
 public:
  static constexpr const char* kNotFlushed = "<line end not flushed>";

  RecordingBuffer(std::string& own, std::string& merged) : own_(own), merged_(merged) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      hold(&ch, 1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    hold(s, static_cast<std::size_t>(n));
    return n;
  }

  int sync() override {
    own_ += held_;
    merged_ += held_;
    held_.clear();
    lineEnded_ = false;
    return 0;
  }

 private:
  void hold(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (lineEnded_) {
        held_ += kNotFlushed;
        lineEnded_ = false;
      }
      held_ += s[i];
      lineEnded_ = s[i] == '\n';
    }
  }

  std::string& own_;
  std::string& merged_;
  std::string held_;
  bool lineEnded_ = false;
};

class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& input = std::string())
      : outBuffer_(out_, merged_), errBuffer_(err_, merged_), input_(input) {
    savedOut_ = std::cout.rdbuf(&outBuffer_);
    savedErr_ = std::cerr.rdbuf(&errBuffer_);
    savedIn_ = std::cin.rdbuf(input_.rdbuf());
    std::cin.clear();
  }

  ~ConsoleCapture() { restore(); }

  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Gives the real console back; later calls do nothing. What was written
  // and never flushed stays out of the record.
  void restore() {
    if (restored_) {
      return;
    }
    restored_ = true;
    std::cout.rdbuf(savedOut_);
    std::cerr.rdbuf(savedErr_);
    std::cin.rdbuf(savedIn_);
    // A read at the end of the input leaves eofbit on std::cin.
    std::cin.clear();
  }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  const std::string& merged() const { return merged_; }
  // The part of the input that was not read.
  std::string unreadInput() const {
    std::stringbuf* buffer = input_.rdbuf();
    const std::string all = buffer->str();
    const auto consumed = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    return consumed < 0 ? all : all.substr(static_cast<std::size_t>(consumed));
  }

 private:
  std::string out_;
  std::string err_;
  std::string merged_;
  RecordingBuffer outBuffer_;
  RecordingBuffer errBuffer_;
  std::istringstream input_;
  std::streambuf* savedOut_ = nullptr;
  std::streambuf* savedErr_ = nullptr;
  std::streambuf* savedIn_ = nullptr;
  bool restored_ = false;
};

}  // namespace test_support
