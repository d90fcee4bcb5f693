/* Loaded into a program with LD_PRELOAD: looks at every block the program
 * frees, just before it goes, for the byte strings given in
 * FREED_SCAN_NEEDLES (hex, separated by commas) and appends one line per
 * block that holds one to the file FREED_SCAN_REPORT:
 *   "ready"            once set up, after a check of its own search;
 *   "hit NEEDLE SIZE"  a freed block of SIZE bytes holds needle NEEDLE;
 *   "frees COUNT"      at exit, the blocks looked at so far.
 * realloc that moves a block frees the old one. Allocates nothing itself. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxNeedles = 8, kMaxNeedleSize = 128 };

static unsigned char needles[kMaxNeedles][kMaxNeedleSize];
static size_t needleSizes[kMaxNeedles];
static size_t needleCount;
static char reportPath[4096];
static unsigned long frees;
static void (*realFree)(void*);
static void* (*realRealloc)(void*, size_t);

static void report(const char* line) {
  if (reportPath[0] == '\0') {
    return;
  }
  const int fd = open(reportPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    (void)!write(fd, line, strlen(line));
    (void)close(fd);
  }
}

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

/* The index of the first needle in the block, or -1. */
static int findNeedle(const void* block, size_t size) {
  for (size_t i = 0; i < needleCount; ++i) {
    if (memmem(block, size, needles[i], needleSizes[i]) != NULL) {
      return (int)i;
    }
  }
  return -1;
}

static void look(void* block) {
  if (block == NULL) {
    return;
  }
  ++frees;
  const size_t size = malloc_usable_size(block);
  const int found = findNeedle(block, size);
  if (found >= 0) {
    char line[64];
    (void)snprintf(line, sizeof line, "hit %d %zu\n", found, size);
    report(line);
  }
}

__attribute__((constructor)) static void setUp(void) {
  /* memcpy: ISO C has no cast from an object to a function pointer. */
  void* symbol = dlsym(RTLD_NEXT, "free");
  memcpy(&realFree, &symbol, sizeof realFree);
  symbol = dlsym(RTLD_NEXT, "realloc");
  memcpy(&realRealloc, &symbol, sizeof realRealloc);
  const char* path = getenv("FREED_SCAN_REPORT");
  const char* hex = getenv("FREED_SCAN_NEEDLES");
  if (path == NULL || hex == NULL || strlen(path) >= sizeof reportPath) {
    return;
  }
  strcpy(reportPath, path);
  while (*hex != '\0' && needleCount < kMaxNeedles) {
    size_t size = 0;
    while (hexDigit(hex[0]) >= 0 && hexDigit(hex[1]) >= 0 && size < kMaxNeedleSize) {
      needles[needleCount][size++] = (unsigned char)(hexDigit(hex[0]) * 16 + hexDigit(hex[1]));
      hex += 2;
    }
    if (size > 0) {
      needleSizes[needleCount++] = size;
    }
    hex += *hex == ',' ? 1 : 0;
    if (size == 0 && *hex != '\0' && *hex != ',') {
      return; /* not hex: no needles, no "ready" */
    }
  }
  /* The search itself must find a needle it is shown. */
  unsigned char probe[kMaxNeedleSize + 2] = {0};
  memcpy(probe + 1, needles[0], needleSizes[0]);
  if (needleCount > 0 && findNeedle(probe, sizeof probe) == 0) {
    report("ready\n");
  }
}

__attribute__((destructor)) static void tearDown(void) {
  char line[64];
  (void)snprintf(line, sizeof line, "frees %lu\n", frees);
  report(line);
}

void free(void* block) {
  look(block);
  if (realFree != NULL) {
    realFree(block);
  }
}

void* realloc(void* block, size_t size) {
  if (realRealloc == NULL) {
    return NULL;
  }
  const int found = block != NULL ? findNeedle(block, malloc_usable_size(block)) : -1;
  void* moved = realRealloc(block, size);
  if (block != NULL && moved != block && (moved != NULL || size == 0)) {
    ++frees;
    if (found >= 0) {
      char line[64];
      (void)snprintf(line, sizeof line, "hit %d realloc\n", found);
      report(line);
    }
  }
  return moved;
}
