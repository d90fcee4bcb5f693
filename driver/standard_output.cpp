/*
 * Queries the handle or descriptor itself, so nothing is written to find out.
 */
#include "driver/standard_output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

bool standardOutputPresent() {
#ifdef _WIN32
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
#else
  // Only EBADF means closed; errno is read only after fcntl has failed.
  return fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF;
#endif
}
