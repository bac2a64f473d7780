// The ActivityLog: the main window's log pane (control 1027).
#pragma once

#include <cstddef>

inline constexpr std::size_t kLogSize = 4096;     // 4095 characters and the terminator
inline constexpr std::size_t kLogLineSize = 512;  // a formatted log line: at most 511 characters

// Appends at most max_chars characters of text to the log of the registered
// main window. The log keeps the first 4095 characters written since it was
// last emptied and drops the rest. Callable from either thread; the calling
// thread then sleeps 1 ms. Without a registered main window nothing happens.
void log_append(const char* text, std::size_t max_chars);

// log_append of a printf-style line built in a 512-byte text.
void log_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empties the log.
void log_clear();
