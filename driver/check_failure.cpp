/*
 * Prints a failed step's line at once, then lowers the caller's verdict.
 */
#include "driver/check_failure.h"

#include <iostream>

void failCheck(const char* line, bool& testOk) {
  std::cerr << line << std::endl;
  testOk = false;
}
