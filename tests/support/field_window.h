// A headless stand-in for the main window: every field that the subsystems
// below the app read and write by control number (the log, the button list and
// name, the code, the remote's header fields), registered as main_window while
// it lives. It has no behaviour of its own.
#pragma once

#include <string>

#include "app/main_window_controls.h"
#include "windowing/headless/headless.h"

namespace vantrel_test {

class FieldWindow {
 public:
  FieldWindow();
  ~FieldWindow();
  FieldWindow(const FieldWindow&) = delete;
  FieldWindow& operator=(const FieldWindow&) = delete;

  HeadlessSystem& system() { return system_; }
  HeadlessDialog& dialog() { return dialog_; }
  std::string text(int id) { return dialog_.text(id); }
  std::string log() { return dialog_.text(control::kLog); }

 private:
  struct NoBehaviour : DialogHandler {
    void on_open(Window&) override {}
    void on_command(Window&, int, Notification) override {}
  };
  HeadlessSystem system_;
  NoBehaviour behaviour_;
  HeadlessDialog& dialog_;
};

// The shipped config/vantrel.ini, with the adaptive analysis on as shipped or
// off, for the tests of the plain analysis's exact results.
enum class Analysis { Plain, Adaptive };
std::string shipped_settings(Analysis analysis);

// Copies the shipped settings into the scratch folder and loads them from there.
void load_shipped_settings(Analysis analysis = Analysis::Plain);

}  // namespace vantrel_test
