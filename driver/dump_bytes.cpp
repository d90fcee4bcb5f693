/*
 * Turns bytes into hex through a digit table, leaving the stream's number format alone.
 */
#include "driver/dump_bytes.h"

#include <cstdint>
#include <iostream>

void dumpBytes(const char* label, const std::uint8_t* data, std::uint32_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::cout << label;
  for (std::uint32_t i = 0; i < count; ++i) {
    // High nibble first: 0xba prints as "ba ".
    std::cout << kDigits[data[i] >> 4] << kDigits[data[i] & 0x0f] << ' ';
  }
  std::cout << std::endl;
}
