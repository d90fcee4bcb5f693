// Throw-away directories for tests that need real files or a working
// directory of their own. Header-only; std::filesystem only, so the same
// code runs on Linux and on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

// A fresh, empty directory under the system's temporary directory; it is
// removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    // create_directory reports false for a name that exists, so parallel
    // test processes never share a directory.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::ostringstream name;
      name << "aes-selftest-" << std::hex << random() << random();
      const std::filesystem::path candidate = base / name.str();
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no scratch directory could be created");
  }

  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` unchanged (binary mode: no line-end translation).
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path_ / name;
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream) {
      throw std::runtime_error("cannot write " + file.string());
    }
    return file;
  }

  // The file's bytes unchanged; throws when it cannot be opened.
  std::string read(const std::string& name) const {
    const std::filesystem::path file = path_ / name;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
      throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Makes `directory` the process's working directory for the object's
// lifetime and then restores the previous one.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }

  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace test_support
