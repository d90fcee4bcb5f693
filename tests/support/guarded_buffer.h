// An output buffer between canary bytes: a write past either end changes a
// canary, which canariesIntact() then reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size, std::uint8_t fill = 0xcc)
      : size_(size), storage_(kGuard + size + kGuard, fill) {
    for (std::size_t i = 0; i < kGuard; ++i) {
      storage_[i] = canary(i);
      storage_[kGuard + size_ + i] = canary(kGuard + i);
    }
  }

  // Never null, also for a zero-sized buffer.
  std::uint8_t* data() { return storage_.data() + kGuard; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }

  std::vector<std::uint8_t> contents() const {
    const auto first = storage_.begin() + static_cast<std::ptrdiff_t>(kGuard);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(size_));
  }
  std::vector<std::uint8_t> prefix(std::uint32_t length) const {
    const auto first = storage_.begin() + static_cast<std::ptrdiff_t>(kGuard);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length));
  }

  bool canariesIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (storage_[i] != canary(i) || storage_[kGuard + size_ + i] != canary(kGuard + i)) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t kGuard = 32;

  // Varying bytes, so that neither a fill nor a zeroing write passes unseen.
  static std::uint8_t canary(std::size_t i) { return static_cast<std::uint8_t>(0x5a ^ (i * 7)); }

  std::size_t size_;
  std::vector<std::uint8_t> storage_;
};

}  // namespace test_support
