// A run in which memory runs out at any allocation ends in the verdict NG
// and the prompt: no exception leaves it. Every allocation of a good run is
// made to fail in turn, and every one after it too, as when the address
// space is used up.
#include "driver/self_test.h"

#include "tests/support/fake_provider.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Allocations still granted before they start to fail; negative: all are.
long allocationsLeft = -1;
bool allocationFailed = false;

void* allocate(std::size_t size) {
  if (allocationsLeft == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) {
    --allocationsLeft;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

}  // namespace

// Every form the run may call, so that each block goes back to free().
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

namespace fake = test_support::fake;
using test_support::ScratchDirectory;
using test_support::WorkingDirectory;

// A console stream's sink that allocates nothing.
class FixedSink : public std::streambuf {
 public:
  FixedSink() { setp(data_, data_ + sizeof data_); }
  std::string text() const { return std::string(pbase(), pptr()); }

 private:
  char data_[16384];
};

struct RunResult {
  int exitStatus;
  std::string out;
  std::string err;
};

// One run of the self-test with `granted` allocations before they fail
// (negative: none fails).
RunResult runWith(long granted) {
  FixedSink out;
  FixedSink err;
  const std::istringstream in;
  std::streambuf* savedOut = std::cout.rdbuf(&out);
  std::streambuf* savedErr = std::cerr.rdbuf(&err);
  std::streambuf* savedIn = std::cin.rdbuf(in.rdbuf());
  allocationFailed = false;
  allocationsLeft = granted;
  const int exitStatus = runSelfTest();
  allocationsLeft = -1;
  std::cout.rdbuf(savedOut);
  std::cerr.rdbuf(savedErr);
  std::cin.rdbuf(savedIn);
  std::cout.clear();
  std::cerr.clear();
  std::cin.clear();
  return {exitStatus, out.text(), err.text()};
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SelfTestAllocationFailure, EveryFailedAllocationEndsInTheVerdictNg) {
  fake::reset();
  const ScratchDirectory dir;
  // Long enough that every copy of the pass phrase takes a block of its own.
  dir.write("configuration.xml",
            "<Documents><DataFormat><Encryption PassFraise=\"a pass phrase of some length\"/>"
            "</DataFormat></Documents>");
  const WorkingDirectory cwd(dir.path());

  // Up to the first run in which no allocation failed: it made them all.
  long granted = 0;
  for (;; ++granted) {
    SCOPED_TRACE("allocation " + std::to_string(granted) + " fails");
    fake::reset();
    const RunResult run = runWith(granted);
    if (!allocationFailed) {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      break;
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(endsWith(run.out, "[Result] !!! NG !!!\nHIT [enter] KEY !! ")) << run.out;
    if (run.out.find("Pass fraise") == std::string::npos) {
      // Nothing read yet: the file could not be read.
      EXPECT_EQ(run.err, "[ERROR] Cannnot open file \"configuration.xml\".\n");
    } else {
      EXPECT_NE(run.err.find("[ERROR] "), std::string::npos) << run.err;
    }
  }
  // Reading, parsing and the steps after it allocate.
  EXPECT_GT(granted, 100);
}

}  // namespace
