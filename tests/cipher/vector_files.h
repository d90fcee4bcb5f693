// Readers for the known-answer files in tests/data. They open the files in
// binary and drop a CR before each LF, so the checked-in CRLF files read the
// same on every platform.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vectors {

using Bytes = std::vector<std::uint8_t>;

// The path of a file in tests/data.
std::string dataFile(const std::string& name);

// Even number of hex digits, either case; anything else is a test failure.
Bytes fromHex(const std::string& hex);
std::string toHex(const Bytes& bytes);

// One blank-line separated group of "NAME = value" lines of a NIST .rsp
// file, with the "[...]" header that was last seen before it.
struct RspRecord {
  std::string section;
  std::map<std::string, std::string> fields;
  int line = 0;  // where the record starts, for failure messages

  // The value of a field; a missing field is a test failure.
  std::string at(const std::string& name) const;
};

std::vector<RspRecord> readRsp(const std::string& path);

// One Wycheproof case with its group's key size; hex fields stay as text.
struct WycheproofCase {
  int keySize = 0;
  int tcId = 0;
  std::string comment;
  std::string key;
  std::string iv;
  std::string msg;
  std::string ct;
  std::string result;  // "valid", "invalid" or "acceptable"
};

struct WycheproofFile {
  int numberOfTests = -1;
  std::vector<WycheproofCase> cases;
};

// Reads the fields of interest from a Wycheproof vector file. Not a general
// JSON reader: it relies on the file's regular layout (each group's keySize
// before its tests, tcId first in each case, no escapes in any string).
WycheproofFile readWycheproof(const std::string& path);

}  // namespace vectors
