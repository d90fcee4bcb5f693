// An output buffer between guard bytes. A write past either end changes a
// guard, which canariesIntact() then reports; under AddressSanitizer the
// guards are poisoned as well, so any access to them is reported where it
// happens.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_SUPPORT_ASAN 1
#endif
#endif
#ifdef TEST_SUPPORT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace test_support {

class GuardedBuffer {
 public:
  // `size` bytes of `fill`.
  explicit GuardedBuffer(std::size_t size, std::uint8_t fill = 0xcc)
      : size_(size), storage_(kGuard + size + kGuard, fill) {
    guard();
  }

  // `size` bytes of a varying pattern, so that no fill and no zeroing write
  // passes unseen, with the first `length` of them replaced by `contents`.
  static GuardedBuffer patterned(std::size_t size, const std::uint8_t* contents = nullptr,
                                 std::size_t length = 0) {
    GuardedBuffer buffer(size);
    for (std::size_t i = 0; i < size; ++i) {
      buffer.data()[i] = canary(kGuard + i);
    }
    if (length != 0) {
      std::memcpy(buffer.data(), contents, std::min(length, size));
    }
    buffer.initial_.assign(buffer.data(), buffer.data() + size);
    return buffer;
  }

  GuardedBuffer(GuardedBuffer&& other) noexcept
      : size_(other.size_),
        storage_(std::move(other.storage_)),
        initial_(std::move(other.initial_)) {}
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(GuardedBuffer&&) = delete;
  ~GuardedBuffer() { unguard(); }

  // Never null, also for a zero-sized buffer.
  std::uint8_t* data() { return storage_.data() + kGuard; }
  const std::uint8_t* data() const { return storage_.data() + kGuard; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }

  std::vector<std::uint8_t> contents() const { return prefix(size_); }
  std::vector<std::uint8_t> prefix(std::size_t length) const {
    return std::vector<std::uint8_t>(data(), data() + std::min(length, size_));
  }

  // The first `length` bytes are `expected`.
  bool holds(const std::uint8_t* expected, std::size_t length) const {
    return length <= size_ && (length == 0 || std::memcmp(data(), expected, length) == 0);
  }
  // The first `length` bytes are all zero: cleared.
  bool clearedUpTo(std::size_t length) const {
    return std::all_of(data(), data() + std::min(length, size_),
                       [](std::uint8_t b) { return b == 0; });
  }
  // No byte from `offset` to the end differs from what the buffer was made
  // with (a patterned buffer only).
  bool untouchedFrom(std::size_t offset) const {
    return offset >= size_ || std::equal(data() + offset, data() + size_,
                                         initial_.begin() + static_cast<std::ptrdiff_t>(offset));
  }

  bool canariesIntact() const {
    unguard();
    bool intact = true;
    for (std::size_t i = 0; i < kGuard; ++i) {
      intact = intact && storage_[i] == canary(i) &&
               storage_[kGuard + size_ + i] == canary(kGuard + size_ + i);
    }
    poison();
    return intact;
  }

 private:
  static constexpr std::size_t kGuard = 32;

  // Varying bytes, so that neither a fill nor a zeroing write passes unseen.
  static std::uint8_t canary(std::size_t i) { return static_cast<std::uint8_t>(0x5a ^ (i * 7)); }

  void guard() {
    for (std::size_t i = 0; i < kGuard; ++i) {
      storage_[i] = canary(i);
      storage_[kGuard + size_ + i] = canary(kGuard + size_ + i);
    }
    poison();
  }

  // Poisoning changes only the sanitizer's view of the bytes, not them.
  void poison() const {
#ifdef TEST_SUPPORT_ASAN
    ASAN_POISON_MEMORY_REGION(storage_.data(), kGuard);
    ASAN_POISON_MEMORY_REGION(storage_.data() + kGuard + size_, kGuard);
#endif
  }
  void unguard() const {
#ifdef TEST_SUPPORT_ASAN
    if (!storage_.empty()) {
      ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size());
    }
#endif
  }

  std::size_t size_;
  std::vector<std::uint8_t> storage_;
  std::vector<std::uint8_t> initial_;
};

}  // namespace test_support
