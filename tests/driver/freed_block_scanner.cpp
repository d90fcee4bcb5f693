// Loaded into a program with LD_PRELOAD: looks at every block the program
// frees, just before it goes, for the byte strings given in
// FREED_SCAN_NEEDLES (hex, separated by commas) and appends one line per
// event to the file FREED_SCAN_REPORT:
//   "ready"            once set up, after a check of its own search;
//   "hit NEEDLE SIZE"  a freed block of SIZE bytes holds needle NEEDLE;
//   "frees COUNT"      at exit, the blocks looked at.
// A realloc that moves a block frees the old one. Allocates nothing itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <string.h>  // NOLINT(modernize-deprecated-headers): memmem is GNU's, not <cstring>'s
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxNeedles = 8;
constexpr std::size_t kMaxNeedleSize = 128;

unsigned char needles[kMaxNeedles][kMaxNeedleSize];
std::size_t needleSizes[kMaxNeedles];
std::size_t needleCount = 0;
char reportPath[4096];
unsigned long frees = 0;
void (*realFree)(void*) = nullptr;
void* (*realRealloc)(void*, std::size_t) = nullptr;

void report(const char* line) {
  if (reportPath[0] == '\0') {
    return;
  }
  const int fd = open(reportPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    const ssize_t written = write(fd, line, std::strlen(line));
    (void)written;  // a lost line shows as a report without its last line
    (void)close(fd);
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The index of the first needle in the block, or -1.
int findNeedle(const void* block, std::size_t size) {
  for (std::size_t i = 0; i < needleCount; ++i) {
    if (memmem(block, size, needles[i], needleSizes[i]) != nullptr) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void reportHit(int needle, std::size_t size) {
  char line[64];
  (void)std::snprintf(line, sizeof line, "hit %d %zu\n", needle, size);
  report(line);
}

// dlsym gives an object pointer; the C library's functions behind it.
template <typename Function>
void resolve(Function*& function, const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  std::memcpy(&function, &symbol, sizeof function);
}

__attribute__((constructor)) void setUp() {
  resolve(realFree, "free");
  resolve(realRealloc, "realloc");
  const char* path = std::getenv("FREED_SCAN_REPORT");
  const char* hex = std::getenv("FREED_SCAN_NEEDLES");
  if (path == nullptr || hex == nullptr || std::strlen(path) >= sizeof reportPath) {
    return;
  }
  std::memcpy(reportPath, path, std::strlen(path) + 1);
  while (*hex != '\0' && needleCount < kMaxNeedles) {
    std::size_t size = 0;
    while (hexDigit(hex[0]) >= 0 && hexDigit(hex[1]) >= 0 && size < kMaxNeedleSize) {
      needles[needleCount][size++] =
          static_cast<unsigned char>(hexDigit(hex[0]) * 16 + hexDigit(hex[1]));
      hex += 2;
    }
    if (*hex != '\0' && *hex != ',') {
      return;  // not hex: no needles, no "ready"
    }
    hex += *hex == ',' ? 1 : 0;
    if (size > 0) {
      needleSizes[needleCount++] = size;
    }
  }
  // The search itself must find a needle it is shown.
  unsigned char probe[kMaxNeedleSize + 2] = {};
  std::memcpy(probe + 1, needles[0], needleSizes[0]);
  if (needleCount > 0 && findNeedle(probe, sizeof probe) == 0) {
    report("ready\n");
  }
}

__attribute__((destructor)) void tearDown() {
  char line[64];
  (void)std::snprintf(line, sizeof line, "frees %lu\n", frees);
  report(line);
}

}  // namespace

// Named as the C library names them, so that its declarations and these
// definitions agree.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void free(void* __ptr) noexcept {
  if (__ptr != nullptr) {
    ++frees;
    const std::size_t size = malloc_usable_size(__ptr);
    const int found = findNeedle(__ptr, size);
    if (found >= 0) {
      reportHit(found, size);
    }
  }
  if (realFree != nullptr) {
    realFree(__ptr);
  }
}

extern "C" void* realloc(void* __ptr, std::size_t __size) noexcept {
  if (realRealloc == nullptr) {
    return nullptr;
  }
  const std::size_t size = __ptr != nullptr ? malloc_usable_size(__ptr) : 0;
  const int found = __ptr != nullptr ? findNeedle(__ptr, size) : -1;
  void* moved = realRealloc(__ptr, __size);
  if (__ptr != nullptr && moved != __ptr && (moved != nullptr || __size == 0)) {
    ++frees;
    if (found >= 0) {
      reportHit(found, size);
    }
  }
  return moved;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
