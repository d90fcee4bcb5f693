// The program's operator new and delete (driver/wiping_allocation.cpp)
// wipe every block before it is freed, in each form, over the whole block
// the C runtime handed out, and the C++ runtime's own blocks go through
// them: the file stream's buffer and a growing vector. The secureWipe below
// stands in for the library's and notes, without allocating, what each
// wipe clears.
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

const char kMarker[] = "a pass phrase in a block";

std::size_t wipesHoldingMarker = 0;
std::size_t lastWipeSize = 0;

bool holdsMarker(const unsigned char* data, std::size_t size) {
  const auto* marker = reinterpret_cast<const unsigned char*>(kMarker);
  return std::search(data, data + size, marker, marker + sizeof kMarker - 1) != data + size;
}

std::size_t blockSize(void* block) {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

}  // namespace

void secureWipe(void* data, std::size_t size) {
  if (holdsMarker(static_cast<unsigned char*>(data), size)) {
    ++wipesHoldingMarker;
  }
  lastWipeSize = size;
  std::memset(data, 0, size);
}

namespace {

struct Form {
  const char* name;
  std::function<void*(std::size_t)> allocate;
  std::function<void(void*, std::size_t)> release;
  bool plain;  // the block itself comes from malloc
};

TEST(WipingAllocation, EveryFormWipesTheWholeBlockBeforeItGoes) {
  const std::align_val_t align{64};
  const std::vector<Form> forms = {
      {"new, delete", [](std::size_t n) { return ::operator new(n); },
       [](void* p, std::size_t) { ::operator delete(p); }, true},
#ifdef __cpp_sized_deallocation  // clang before 19 only with -fsized-deallocation
      {"new, sized delete", [](std::size_t n) { return ::operator new(n); },
       [](void* p, std::size_t n) { ::operator delete(p, n); }, true},
#endif
      {"new[], delete[]", [](std::size_t n) { return ::operator new[](n); },
       [](void* p, std::size_t) { ::operator delete[](p); }, true},
#ifdef __cpp_sized_deallocation  // clang before 19 only with -fsized-deallocation
      {"new[], sized delete[]", [](std::size_t n) { return ::operator new[](n); },
       [](void* p, std::size_t n) { ::operator delete[](p, n); }, true},
#endif
      {"nothrow new, nothrow delete", [](std::size_t n) { return ::operator new(n, std::nothrow); },
       [](void* p, std::size_t) { ::operator delete(p, std::nothrow); }, true},
      {"nothrow new[], nothrow delete[]",
       [](std::size_t n) { return ::operator new[](n, std::nothrow); },
       [](void* p, std::size_t) { ::operator delete[](p, std::nothrow); }, true},
      {"aligned new, aligned delete", [=](std::size_t n) { return ::operator new(n, align); },
       [=](void* p, std::size_t) { ::operator delete(p, align); }, false},
#ifdef __cpp_sized_deallocation  // clang before 19 only with -fsized-deallocation
      {"aligned new[], sized aligned delete[]",
       [=](std::size_t n) { return ::operator new[](n, align); },
       [=](void* p, std::size_t n) { ::operator delete[](p, n, align); }, false},
#endif
      {"aligned nothrow new, aligned nothrow delete",
       [=](std::size_t n) { return ::operator new(n, align, std::nothrow); },
       [=](void* p, std::size_t) { ::operator delete(p, align, std::nothrow); }, false},
  };
  for (const Form& form : forms) {
    for (const std::size_t size : {std::size_t{sizeof kMarker}, std::size_t{100000}}) {
      SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(size) + " bytes");
      void* block = form.allocate(size);
      ASSERT_NE(block, nullptr);
      if (!form.plain) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
      }
      // The marker at the very end of the block asked for.
      std::memcpy(static_cast<char*>(block) + size - sizeof kMarker, kMarker, sizeof kMarker);
      const std::size_t whole = form.plain ? blockSize(block) : size;
      wipesHoldingMarker = 0;
      form.release(block, size);
      EXPECT_EQ(wipesHoldingMarker, 1u);
      EXPECT_GE(lastWipeSize, whole);
    }
  }
}

// Blocks the C++ runtime allocates for itself, as it does for the file the
// program reads and for the reader's copy of it.
TEST(WipingAllocation, TheRuntimesOwnBlocksAreWiped) {
  const test_support::ScratchDirectory dir;
  const std::string file =
      dir.write("configuration.xml", std::string("<Documents PassFraise=\"") + kMarker + "\"/>")
          .string();
  wipesHoldingMarker = 0;
  {
    std::ifstream stream(file);
    char first = '\0';
    stream.get(first);
    EXPECT_EQ(first, '<');
  }
  // The file stream's buffer, freed when it closes.
  EXPECT_EQ(wipesHoldingMarker, 1u);

  wipesHoldingMarker = 0;
  std::size_t reallocations = 0;
  {
    std::vector<char> grown(kMarker, kMarker + sizeof kMarker);
    for (int i = 0; i < 10000; ++i) {
      const std::size_t capacity = grown.capacity();
      grown.push_back('.');
      if (grown.capacity() != capacity) {
        ++reallocations;
      }
    }
  }
  // Each smaller copy as it grew, then the last.
  EXPECT_EQ(wipesHoldingMarker, reallocations + 1);
}

}  // namespace
