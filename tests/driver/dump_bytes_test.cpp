/*
 * Checks the exact text dumpBytes writes to standard output for a label and a run of bytes. Each
 * table row pairs an input with its full expected line, and one loop captures and compares. The
 * line for all 256 byte values is built with snprintf; the others are literals.
 */
#include "driver/dump_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct DumpCase {
  const char* name;
  const char* label;
  std::vector<std::uint8_t> bytes;
  // Must not exceed bytes.size(), as dumpBytes gets only a pointer and this count.
  std::uint32_t count;  // how many of `bytes` are dumped
  std::string line;     // what standard output receives
};

// Every byte as two lower-case digits, from the C library rather than the
// code under test.
std::string printfHex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Room for exactly two digits, the blank and the closing NUL: 0x0a gives "0a ".
  char digits[4];
  for (const std::uint8_t b : bytes) {
    (void)std::snprintf(digits, sizeof digits, "%02x ", b);
    text += digits;
  }
  return text;
}

std::vector<std::uint8_t> everyByteValue() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(256);
  // An int counter, since a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
  }
  return bytes;
}

TEST(DumpBytes, PrintsLabelThenTwoDigitsAndABlankPerByte) {
  const std::vector<DumpCase> cases = {
      {"zero", "Key         : ", {0x00}, 1, "Key         : 00 \n"},
      {"ten", "Key         : ", {0x0a}, 1, "Key         : 0a \n"},
      {"255", "Key         : ", {0xff}, 1, "Key         : ff \n"},
      {"count 0 prints label and line end only",
       "Raw data    : ",
       {0x12, 0x34},
       0,
       "Raw data    : \n"},
      {"first byte below 0x10",
       "Crypt data  : ",
       {0x05, 0xab, 0x10},
       3,
       "Crypt data  : 05 ab 10 \n"},
      {"only `count` bytes",
       "Raw data    : ",
       {0x00, 0x01, 0x02, 0x03, 0x0c, 0x0c},
       4,
       "Raw data    : 00 01 02 03 \n"},
      {"empty label", "", {0x7f, 0x80}, 2, "7f 80 \n"},
      {"every byte value", "Key         : ", everyByteValue(), 256,
       "Key         : " + printfHex(everyByteValue()) + "\n"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    // GetCapturedStdout below ends this capture, so each case sees only its own output.
    testing::internal::CaptureStdout();
    dumpBytes(c.label, c.bytes.data(), c.count);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
}

}  // namespace
