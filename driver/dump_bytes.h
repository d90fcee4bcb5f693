// The hex lines of the self-test's report.
#pragma once

#include <cstdint>

// One line on standard output: the label, then every byte as two lower-case
// hex digits followed by a blank.
void dumpBytes(const char* label, const std::uint8_t* data, std::uint32_t count);
