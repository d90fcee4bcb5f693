#include "wipe/secure_wipe.h"

#include <cstring>
#include <string>

namespace {

// memset reached through a volatile pointer: the compiler cannot know which
// function it calls, so it cannot drop the stores as dead even when the
// memory is about to be freed, and the bytes are still cleared at memset
// speed rather than one volatile store at a time.
void* (*const volatile clearBytes)(void*, int, std::size_t) = std::memset;

}  // namespace

void secureWipe(void* data, std::size_t size) {
  if (size != 0) {
    clearBytes(data, 0, size);
  }
}

void secureWipe(std::string& text) {
  // Growing to the capacity never reallocates and makes the spare bytes
  // part of the string, so they can be cleared too.
  text.resize(text.capacity());
  secureWipe(text.data(), text.size());
  text.clear();
}
