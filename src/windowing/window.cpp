#include "windowing/window.h"

#include <cstdio>

std::uint32_t parse_dialog_number(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return 0;
  std::uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t Window::get_number(int id) {
  char text[1024];
  get_text(id, text, sizeof text);
  return parse_dialog_number(text);
}

void Window::set_number(int id, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  set_text(id, text);
}
