#include "driver/options.h"

#include <cstring>

namespace {

#ifdef _WIN32
const char kManual[] = "README.txt beside the program";
#else
const char kManual[] = "man aes-selftest";
#endif

void printHelp(std::ostream& out) {
  out << "Usage: aes-selftest [--help | --version]\n"
         "Checks an AES-128 round trip under the pass phrase read from configuration.xml\n"
         "in the current working directory: derives the key, encrypts and decrypts a\n"
         "test vector, prints every step in hexadecimal and a verdict, then waits for\n"
         "Enter. Other arguments are ignored.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "Exit status: 0 when the verdict is \"[Result] OK\", 1 otherwise.\n"
         "Manual: "
      << kManual << '\n';
}

}  // namespace

std::optional<int> answerOption(int argc, const char* const argv[], std::ostream& out) {
  if (argc < 2 || argv[1] == nullptr) {
    return std::nullopt;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    out << "aes-selftest " AES_SELFTEST_VERSION "\n";
  } else if (std::strcmp(argv[1], "--help") == 0) {
    printHelp(out);
  } else {
    return std::nullopt;
  }
  out.flush();
  return out ? 0 : 1;
}
