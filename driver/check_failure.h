// How a step of the self-test reports that it failed.
#pragma once

// Prints `line` on standard error and clears testOk; never sets it.
void failCheck(const char* line, bool& testOk);
