// Bytes as lower-case hex digits, two a byte, as the tests compare them
// with the program's dumps and hand them to other tools.
#pragma once

#include <cstdio>
#include <string>

namespace test_support {

inline std::string toHex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (const char c : bytes) {
    (void)std::snprintf(digits, sizeof digits, "%02x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += digits;
  }
  return hex;
}

}  // namespace test_support
