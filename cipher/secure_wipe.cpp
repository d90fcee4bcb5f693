#include "cipher/secure_wipe.h"

void secureWipe(void* data, std::size_t size) {
  // Stores through a volatile pointer are observable behaviour, so they
  // survive even when the memory is about to be freed.
  auto* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = 0;
  }
}

void secureWipe(std::string& text) {
  // Growing to the capacity never reallocates and makes the spare bytes
  // part of the string, so they can be cleared too.
  text.resize(text.capacity());
  secureWipe(text.data(), text.size());
  text.clear();
}
