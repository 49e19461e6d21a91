/*
 * Formats one message into a 1024-byte buffer, which cuts longer text, drops trailing blanks and
 * line ends, then writes it to stderr with one newline and flushes.
 */
#include "debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void DebugLine(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  size_t len = std::strlen(text);
  while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t' || text[len - 1] == '\r' || text[len - 1] == '\n'))
    --len;
  text[len] = '\0';
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}
