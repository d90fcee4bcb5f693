/*
 * Records a failed step so that, after several, the last code stands.
 */
#include "cipher/call_failure.h"

#include "cipher/aes_cipher.h"

#include <iostream>

void failStep(const char* line, StatusCode code, bool& result, StatusCode& status) {
  if (line != nullptr) {
    std::cerr << line << std::endl;
  }
  status = code;
  result = false;
}
