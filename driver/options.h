// The two informational options, answered before anything else runs.
#pragma once

#include <cstdio>
#include <optional>

// When the first argument is "--help" or "--version", prints the usage or
// the version line to `out` and returns the exit status: 0, or 1 when the
// text could not be written. Otherwise returns nothing and prints nothing:
// the caller runs the self-test, whatever the arguments.
std::optional<int> answerOption(int argc, const char* const argv[], std::FILE* out);
