// In-process stand-ins for the console: std::cout, std::cerr and std::cin
// get in-memory buffers for the lifetime of a ConsoleCapture.
#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace testing_support {

// An unbuffered sink: every character reaches both strings at once, so the
// merged record keeps the order of writes across the two streams.
class RecordingBuffer : public std::streambuf {
 public:
  RecordingBuffer(std::string& own, std::string& merged) : own_(own), merged_(merged) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      own_ += ch;
      merged_ += ch;
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    own_.append(s, static_cast<std::size_t>(n));
    merged_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string& own_;
  std::string& merged_;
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

  // Gives the real console back; later calls do nothing.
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

}  // namespace testing_support
