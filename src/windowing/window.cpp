#include "windowing/window.h"

#include <cstdio>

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
