#include "model/activity_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "model/main_window.h"
#include "model/text.h"

void log_append(const char* text, std::size_t max_chars) {
  Window* window = main_window;
  if (window == nullptr) return;
  // Read, append and write back as one step on the user-interface thread, so
  // that messages of the two threads never interleave inside the log.
  window->on_ui_thread([&] {
    char log[kLogSize];
    window->get_text(control::kLog, log, sizeof log);
    bounded_append(log, sizeof log, text, max_chars);
    window->set_text(control::kLog, log);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void log_format(const char* format, ...) {
  char line[kLogLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_append(line, sizeof line - 1);
}

void log_clear() {
  if (Window* window = main_window) window->set_text(control::kLog, "");
}
