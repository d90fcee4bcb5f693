/*
 * Turns known-answer files into records that tests can loop over. Both readers load the whole file
 * first: readRsp then works line by line and groups fields into records, while readWycheproof
 * pulls tokens from a small scanner and follows brace depth to tell where a case begins and ends.
 * Malformed input is reported as a non-fatal test failure, and the functions still return, with an
 * empty or partial result. A caller therefore keeps running after a bad file and should not take a
 * returned value as proof that the file was read in full.
 */
#include "tests/cipher/vector_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vectors {
namespace {

std::string readFile(const std::string& path) {
  const std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::ostringstream text;
  // Inserting an empty buffer sets the fail bit of `text`, but str() still gives the empty string,
  // so an empty file reads as empty without a failure.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // A final line without a line feed is still returned, and a final line feed adds no extra empty
  // line. Blank lines in between are kept, as readRsp needs them to separate records and count
  // lines.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  // For " KEY " first is 1 and last is 3, so 3 characters are taken.
  return text.substr(first, last - first + 1);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Just enough of a JSON tokenizer for the Wycheproof layout: strings,
// numbers, literals and punctuation.
class JsonScanner {
 public:
  // Owns its text, so it can be built from a temporary such as the result of readFile.
  explicit JsonScanner(std::string text) : text_(std::move(text)) {}

  enum class Kind { end, punct, string, number, literal, bad };
  struct Token {
    Kind kind = Kind::end;
    char punct = 0;
    std::string text;
  };

  Token next() {
    // The cast matters: isspace is undefined for a negative char, which a byte above 7f can be.
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])) != 0) {
      ++pos_;
    }
    Token token;
    if (pos_ >= text_.size()) {
      return token;
    }
    const char c = text_[pos_];
    if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',') {
      token.kind = Kind::punct;
      token.punct = c;
      ++pos_;
    } else if (c == '"') {
      const auto close = text_.find('"', pos_ + 1);
      // With no backslash left, find gives npos, the largest value, so the comparison is false. A
      // backslash beyond the closing quote does not count either; it belongs to a later token.
      if (close == std::string::npos || text_.find('\\', pos_ + 1) < close) {
        token.kind = Kind::bad;  // unterminated, or an escape this reader does not undo
        pos_ = text_.size();
      } else {
        token.kind = Kind::string;
        token.text = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
      }
    } else {
      // `c` is none of the stop characters here, so the token has at least one character and the
      // scanner moves forward. Without a stop character, substr cuts the oversized count down to
      // the rest of the text.
      const auto stop = text_.find_first_of(" \t\r\n,}]:", pos_);
      token.text = text_.substr(pos_, stop - pos_);
      token.kind = (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) ? Kind::number
                                                                                  : Kind::literal;
      pos_ = stop == std::string::npos ? text_.size() : stop;
    }
    return token;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string dataFile(const std::string& name) { return std::string(TESTDATA_DIR) + "/" + name; }

Bytes fromHex(const std::string& hex) {
  Bytes bytes;
  if (hex.size() % 2 != 0) {
    ADD_FAILURE() << "odd number of hex digits: " << hex;
    return bytes;
  }
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]);
    const int low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "not hex: " << hex;
      // Drops the bytes decoded so far, so a bad string yields nothing rather than a prefix.
      return {};
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::string toHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : bytes) {
    // High digit first: 0x3c gives '3', then 'c'.
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xf];
  }
  return hex;
}

std::string RspRecord::at(const std::string& name) const {
  const auto found = fields.find(name);
  if (found == fields.end()) {
    ADD_FAILURE() << "record at line " << line << " has no " << name;
    return {};
  }
  return found->second;
}

std::vector<RspRecord> readRsp(const std::string& path) {
  std::vector<RspRecord> records;
  std::string section;
  bool inRecord = false;
  int number = 0;
  for (const std::string& raw : splitLines(readFile(path))) {
    ++number;
    const std::string line = trim(raw);
    if (line.empty()) {
      inRecord = false;
      continue;
    }
    if (line[0] == '#') {
      // Leaves inRecord alone, so a comment between two fields does not split their record.
      continue;
    }
    // A lone bracket cannot match both ends, so the line has at least two characters and size() -
    // 2 does not wrap.
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      inRecord = false;
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      ADD_FAILURE() << path << ":" << number << ": not a NAME = value line: " << line;
      continue;
    }
    // A record is opened by its first field, not by the blank line before it, so several blank
    // lines in a row make no empty records.
    if (!inRecord) {
      records.emplace_back();
      records.back().section = section;
      records.back().line = number;
      inRecord = true;
    }
    const std::string name = trim(line.substr(0, equals));
    // Splits at the first '=', so "IV =" gives an empty value. On a repeated name emplace keeps
    // the first value.
    if (!records.back().fields.emplace(name, trim(line.substr(equals + 1))).second) {
      ADD_FAILURE() << path << ":" << number << ": " << name << " twice in one record";
    }
  }
  return records;
}

WycheproofFile readWycheproof(const std::string& path) {
  using Kind = JsonScanner::Kind;
  WycheproofFile file;
  JsonScanner scanner(readFile(path));

  int depth = 0;
  int caseDepth = -1;  // depth of the object being read as a case, -1 outside one
  int keySize = 0;
  WycheproofCase current;
  std::string name;  // the member whose value comes next
  bool named = false;
  JsonScanner::Token previous;

  for (JsonScanner::Token token = scanner.next(); token.kind != Kind::end; token = scanner.next()) {
    if (token.kind == Kind::bad) {
      ADD_FAILURE() << path << ": string this reader cannot take";
      break;
    }
    if (token.kind == Kind::punct) {
      switch (token.punct) {
        case ':':
          if (previous.kind != Kind::string) {
            ADD_FAILURE() << path << ": ':' after something other than a name";
          }
          // A name is only recognised by the colon after it; until then the string just waits in
          // `previous`.
          name = previous.text;
          named = true;
          break;
        case '{':
          ++depth;
          named = false;
          break;
        case '}':
          // Compared before depth is lowered. If a case sits at depth 3, an object nested in it
          // closes at depth 4 and does not end the case.
          if (depth == caseDepth) {
            current.keySize = keySize;
            file.cases.push_back(current);
            current = WycheproofCase{};
            caseDepth = -1;
          }
          --depth;
          named = false;
          break;
        default:  // '[', ']' and ',' end a member's value
          named = false;
          break;
      }
    } else if (named) {
      const std::string& value = token.text;
      if (token.kind == Kind::number) {
        if (name == "numberOfTests") {
          file.numberOfTests = std::stoi(value);
        } else if (name == "keySize") {
          keySize = std::stoi(value);
        } else if (name == "tcId") {
          // Marks the enclosing object as a case. String members read before this point are
          // ignored, since caseDepth is still -1.
          caseDepth = depth;
          current.tcId = std::stoi(value);
        }
      } else if (token.kind == Kind::string && caseDepth == depth) {
        if (name == "comment") {
          current.comment = value;
        } else if (name == "key") {
          current.key = value;
        } else if (name == "iv") {
          current.iv = value;
        } else if (name == "msg") {
          current.msg = value;
        } else if (name == "ct") {
          current.ct = value;
        } else if (name == "result") {
          current.result = value;
        }
      }
      named = false;
    }
    previous = token;
  }
  // Also reached after a bad token, where the early break usually leaves braces open and adds this
  // second failure.
  if (depth != 0) {
    ADD_FAILURE() << path << ": unbalanced braces";
  }
  return file;
}

}  // namespace vectors
