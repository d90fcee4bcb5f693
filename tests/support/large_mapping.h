// Buffers of gigabytes that cost memory only where they are written: pages
// of zeros mapped on demand, the buffer ending right at a page that may not
// be touched, so any access past its end faults at once.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

#include <cstddef>
#include <cstdint>

namespace test_support {

// Physical memory that could be handed out now, in bytes; 0 when unknown.
inline std::uint64_t availableMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
#else
  std::ifstream info("/proc/meminfo");
  std::string name;
  std::uint64_t kib = 0;
  std::string unit;
  while (info >> name >> kib >> unit) {
    if (name == "MemAvailable:") {
      return kib * 1024;
    }
  }
  return 0;
#endif
}

class LargeMapping {
 public:
  enum class Access { readOnly, readWrite };

  // `size` bytes of zeros; valid() is false when the address space was not
  // to be had.
  LargeMapping(std::uint64_t size, Access access) : size_(size) {
    const std::uint64_t page = pageSize();
    const std::uint64_t usable = (size + page - 1) / page * page;
    total_ = static_cast<std::size_t>(usable + page);
#ifdef _WIN32
    base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, total_, MEM_RESERVE, PAGE_NOACCESS));
    if (base_ != nullptr && usable != 0 &&
        VirtualAlloc(base_, static_cast<std::size_t>(usable), MEM_COMMIT,
                     access == Access::readOnly ? PAGE_READONLY : PAGE_READWRITE) == nullptr) {
      release();
    }
#else
    void* mapped =
        mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    base_ = mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
    const int protection = access == Access::readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    if (base_ != nullptr && usable != 0 &&
        mprotect(base_, static_cast<std::size_t>(usable), protection) != 0) {
      release();
    }
#endif
    if (base_ != nullptr) {
      data_ = base_ + (usable - size);
    }
  }

  ~LargeMapping() { release(); }
  LargeMapping(const LargeMapping&) = delete;
  LargeMapping& operator=(const LargeMapping&) = delete;

  bool valid() const { return base_ != nullptr; }
  // The buffer's first byte; data() + size() is the untouchable page.
  std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }

 private:
  static std::uint64_t pageSize() {
#ifdef _WIN32
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  void release() {
    if (base_ == nullptr) {
      return;
    }
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, total_);
#endif
    base_ = nullptr;
    data_ = nullptr;
  }

  std::uint64_t size_;
  std::size_t total_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
};

}  // namespace test_support
