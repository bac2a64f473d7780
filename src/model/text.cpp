#include "model/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::size_t bounded_length(const char* text, std::size_t bound) {
  const void* nul = std::memchr(text, 0, bound);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : bound;
}

void bounded_copy(char* destination, std::size_t size, const char* source, std::size_t source_bound) {
  std::size_t n = bounded_length(source, source_bound);
  if (n > size - 1) n = size - 1;
  std::memmove(destination, source, n);
  std::memset(destination + n, 0, size - n);
}

void bounded_append(char* destination, std::size_t size, const char* source, std::size_t source_bound) {
  const std::size_t len = bounded_length(destination, size);
  if (len + 1 >= size) return;
  bounded_copy(destination + len, size - len, source, source_bound);
}

void delete_chars(char* text, std::size_t size, std::size_t position, std::size_t n) {
  const std::size_t len = bounded_length(text, size);
  if (position >= len) return;
  if (n < len - position) {
    std::memmove(text + position, text + position + n, len - position - n);
    std::memset(text + len - n, 0, n + (len < size ? 1 : 0));
  } else {
    std::memset(text + position, 0, len - position + (len < size ? 1 : 0));
  }
}

void trim_spaces(char* text, std::size_t size) {
  if (size == 0 || text[0] == '\0') return;
  while (text[0] == ' ') delete_chars(text, size, 0, 1);
  std::size_t len = bounded_length(text, size);
  while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
}

void format_text(char* destination, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(destination, size, format, args);
  va_end(args);
}
