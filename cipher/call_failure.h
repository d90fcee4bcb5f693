// How a cipher-layer call records a failed step.
#pragma once

#include "cipher/aes_cipher.h"

// Prints `line` on standard error (none when it is null), sets `status` to
// `code` and clears `result`.
void failStep(const char* line, StatusCode code, bool& result, StatusCode& status);
