// The program's global operator new and delete, in all their forms: every
// block is wiped before it goes back to the C runtime. The C++ runtime and
// Boost copy the configuration's bytes, the pass phrase among them, into
// blocks of their own (the file stream's buffer, the XML reader's growing
// vector, the tree's strings) and free them unwiped; wiping here covers
// every such copy, whoever makes it. Linked into the program only.
#include "wipe/secure_wipe.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The whole block the C runtime handed out, which may exceed the size
// asked for.
std::size_t blockSize(void* block) {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

void* allocate(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

void* allocateOrNull(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void release(void* block) noexcept {
  if (block != nullptr) {
    secureWipe(block, blockSize(block));
    std::free(block);
  }
}

// An over-aligned block lies inside a plain one, whose address is kept just
// before it; so every block comes from malloc and goes back through free,
// on both C runtimes.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (size > SIZE_MAX - align - sizeof(void*)) {
    throw std::bad_alloc();
  }
  void* plain = allocate(size + align + sizeof(void*));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(plain) + sizeof(void*);
  void* aligned = reinterpret_cast<void*>((first + align - 1) & ~(std::uintptr_t{align} - 1));
  static_cast<void**>(aligned)[-1] = plain;
  return aligned;
}

void* allocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void releaseAligned(void* block) noexcept {
  if (block != nullptr) {
    release(static_cast<void**>(block)[-1]);
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAlignedOrNull(size, alignment);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { releaseAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { releaseAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { releaseAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  releaseAligned(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  releaseAligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  releaseAligned(block);
}
