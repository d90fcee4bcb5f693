// Any bytes as the configuration file. loadPassPhrase may give a pass
// phrase, no pass phrase or the XML reader's exception, which the driver
// turns into its open-failure line. Any other exception escapes and is
// reported as a finding, as is a crash or a sanitizer report.
#include "config/configuration.h"
#include "fuzz/fuzz_check.h"

#include <boost/property_tree/xml_parser.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <string>

namespace {

// One scratch file per process, rewritten for every input and removed at
// exit.
class ScratchFile {
 public:
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/fuzz-config-XXXXXX";
    const int fd = mkstemp(path_.data());
    FUZZ_CHECK(fd >= 0);
    (void)close(fd);
  }
  ~ScratchFile() { (void)unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write(const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (size != 0) {
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    out.close();
    FUZZ_CHECK(out.good());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile file;
  file.write(data, size);
  try {
    const boost::optional<std::string> passPhrase = loadPassPhrase(file.path());
    // References only ever shrink: every byte of the value comes from the file.
    FUZZ_CHECK(!passPhrase || passPhrase->size() <= size);
  } catch (const boost::property_tree::xml_parser::xml_parser_error&) {
    return 0;  // not well-formed: the driver shows its open-failure line
  }
  return 0;
}
