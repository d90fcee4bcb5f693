/*
 * Both secureWipe overloads append to one process-wide list, which grows until reset() empties it.
 */
#include "tests/support/recording_wipe.h"

#include "wipe/secure_wipe.h"

#include <cstddef>
#include <string>
#include <vector>

namespace test_support::wipe_record {
namespace {

// Built on first use, so even a wipe during static initialisation finds it ready.
std::vector<std::string>& record() {
  static std::vector<std::string> instance;
  return instance;
}

}  // namespace

void reset() { record().clear(); }
const std::vector<std::string>& wiped() { return record(); }

}  // namespace test_support::wipe_record

namespace wipe_record = test_support::wipe_record;

void secureWipe(void* data, std::size_t size) {
  auto* bytes = static_cast<volatile unsigned char*>(data);
  std::string before;
  for (std::size_t i = 0; i < size; ++i) {
    before += static_cast<char>(bytes[i]);
    bytes[i] = 0;
  }
  // A zero size still adds an entry, an empty string.
  wipe_record::record().push_back(before);
}

void secureWipe(std::string& text) {
  // Copied before the resize, so the entry leaves out the spare capacity cleared below.
  wipe_record::record().push_back(text);
  text.resize(text.capacity());
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[i] = 0;
  }
  text.clear();
}
