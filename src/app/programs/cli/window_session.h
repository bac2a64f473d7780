// The main window on the headless window system, driven as a user at the
// window would: every command of the program is a click on its button.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "remote_paths.h"
#include "windowing/headless/headless.h"

// text with its control characters written as \xNN, so that a path or name from
// outside cannot move the cursor or retitle the terminal; line ends and tabs
// stay when keep_line_ends.
std::string printable(std::string_view text, bool keep_line_ends = false);

// Reports one error line, "vantrel-cli: FILE: REASON", on standard error (file as given, UTF-8).
void report_error(const std::string& file, const std::string& reason);

// Index of the first button of the table called name_cp1251, -1 when none is.
int find_button(const std::string& name_cp1251);

// True when a save put a new file at path; else the error is reported for shown.
// A save always puts a new file in place, so the file itself tells, even when
// the log that names a failure is full.
bool saved_anew(const FileStamp& before, const std::string& path, const std::string& shown);

class WindowSession {
 public:
  // Opens the main window in the current folder, so it loads vantrel.ini from
  // there, or from the settings place when one is given; from then on the
  // activity log is copied to out as it grows.
  explicit WindowSession(std::FILE* out, const SettingsPlace* settings_place = nullptr);
  // Closes the window as its Close button does.
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  HeadlessDialog& window() { return *window_; }

  // "Загрузить файл", answering the open dialog with path (absolute).
  void load(const std::string& path);
  // "Сохранить как...", answering the save dialog with path (absolute, with ".ir").
  // False, with the error reported, when the file was not written.
  bool save_as(const std::string& path);
  // "Считать с пульта", then waits for the capture worker to hand the window back.
  // A worker that never does ends the program, with the error reported for file.
  void read_from_remote(const std::string& file);

 private:
  void echo_log(const std::string& text);

  std::FILE* out_;
  std::string echoed_;  // the log text already copied out
  HeadlessSystem system_;
  FileChooser file_chooser_;
  MainWindowHandler handler_;
  HeadlessDialog* window_ = nullptr;
};
