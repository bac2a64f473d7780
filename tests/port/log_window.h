// A headless main window that holds only the activity log, for the tests
// that look at what the line I/O reports.
#pragma once

#include <string>

#include "model/main_window.h"
#include "windowing/headless/headless.h"

class LogWindow {
 public:
  LogWindow() : window_(system_.open(kTemplate, behaviour_)) { main_window = &window_; }
  ~LogWindow() { main_window = nullptr; }
  LogWindow(const LogWindow&) = delete;
  LogWindow& operator=(const LogWindow&) = delete;

  std::string text() { return window_.text(control::kLog); }

 private:
  struct NoBehaviour : DialogHandler {
    void on_open(Window&) override {}
    void on_command(Window&, int, Notification) override {}
  };
  static constexpr ControlTemplate kControls[] = {
      {ControlKind::MultiLineEdit, control::kLog, "", 0, 0, 100, 100, kStyleVScroll},
  };
  static constexpr DialogTemplate kTemplate{1, "log", 0, 0, 100, 100, "MS Sans Serif", 8, kControls, 1};

  HeadlessSystem system_;
  NoBehaviour behaviour_;
  HeadlessDialog& window_;
};
