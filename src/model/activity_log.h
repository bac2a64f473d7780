// The ActivityLog: the lines every command and the capture report, kept by
// whichever sink the program registers (the window program: its log pane).
#pragma once

#include <cstddef>

class Window;

inline constexpr std::size_t kLogSize = 4096;     // 4095 characters and the terminator
inline constexpr std::size_t kLogLineSize = 512;  // a formatted log line: at most 511 characters

// Where the log goes.
class LogSink {
 public:
  // Takes at most max_chars characters of text; false when it has nowhere to put them.
  virtual bool append(const char* text, std::size_t max_chars) = 0;
  virtual void clear() = 0;

 protected:
  ~LogSink() = default;
};

// The sink that log_append and log_clear address from now on; null: none.
void set_log_sink(LogSink* sink);

// A log kept as the text of one control of a window, the log pane, reached
// through a pointer that may change or be null (then nothing is kept). The
// log keeps the first 4095 characters written since it was last emptied and
// drops the rest; a line is appended on the window's user-interface thread,
// so that messages of two threads never interleave inside it.
class WindowLog final : public LogSink {
 public:
  WindowLog(Window* const& window, int control) : window_(window), control_(control) {}
  bool append(const char* text, std::size_t max_chars) override;
  void clear() override;

 private:
  Window* const& window_;
  int control_;
};

// Appends at most max_chars characters of text to the log. Callable from
// either thread; when the sink took the text, the calling thread then sleeps
// 1 ms. Without a sink nothing happens.
void log_append(const char* text, std::size_t max_chars);

// log_append of a printf-style line built in a 512-byte text.
void log_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empties the log.
void log_clear();
