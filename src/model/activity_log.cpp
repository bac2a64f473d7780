#include "model/activity_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "model/text.h"
#include "windowing/window.h"

namespace {
std::atomic<LogSink*> g_sink{nullptr};
}  // namespace

void set_log_sink(LogSink* sink) { g_sink = sink; }

bool WindowLog::append(const char* text, std::size_t max_chars) {
  Window* window = window_;
  if (window == nullptr) return false;
  // Read, append and write back as one step on the user-interface thread.
  window->on_ui_thread([&] {
    char log[kLogSize];
    window->get_text(control_, log, sizeof log);
    bounded_append(log, sizeof log, text, max_chars);
    window->set_text(control_, log);
  });
  return true;
}

void WindowLog::clear() {
  if (Window* window = window_) window->set_text(control_, "");
}

void log_append(const char* text, std::size_t max_chars) {
  LogSink* sink = g_sink;
  if (sink == nullptr || !sink->append(text, max_chars)) return;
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
  if (LogSink* sink = g_sink) sink->clear();
}
