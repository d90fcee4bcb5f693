/*
 * Matches the first argument exactly against the two options, prints the text asked for and
 * derives the exit status from the state of the stream. Any other argument leaves the stream
 * untouched.
 */
#include "driver/options.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char kVersion[] = AES_SELFTEST_VERSION;

#ifdef _WIN32
const char kManual[] = "README.txt beside the program";
#else
const char kManual[] = "man aes-selftest";
#endif

const char kUsage[] =
    "Usage: aes-selftest [--help | --version]\n"
    "Checks an AES-128 round trip under the pass phrase read from configuration.xml\n"
    "in the current working directory: derives the key, encrypts and decrypts a\n"
    "test vector, prints every step in hexadecimal and a verdict, then waits for\n"
    "Enter. Other arguments are ignored.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the verdict is \"[Result] OK\", 1 otherwise.\n";

}  // namespace

std::optional<int> answerOption(int argc, const char* const argv[], std::FILE* out) {
  // The count is tested first, so argv[1] is not read when argc is 0.
  if (argc < 2 || argv[1] == nullptr) {
    return std::nullopt;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    (void)std::fprintf(out, "aes-selftest %s\n", kVersion);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    (void)std::fprintf(out, "%sManual: %s\n", kUsage, kManual);
  } else {
    return std::nullopt;
  }
  // Output may still sit in the buffer after fprintf, so a full disk can show only at the flush;
  // ferror also catches a write that failed earlier.
  const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  return written ? 0 : 1;
}
