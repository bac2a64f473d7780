// The main window (dialog 130): its state, its opening and its commands.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "app/file_chooser.h"
#include "app/settings_place.h"
#include "model/remote.h"
#include "storage/remote_file.h"
#include "windowing/window.h"

// The process's current directory can be longer than 255 characters here, and
// the settings file and the capture's dumps must still find it.
inline constexpr std::size_t kWorkingDirectorySize = PATH_MAX;

inline constexpr std::uint32_t kOpeningSamplesPerSecond = 700000;

// What the main window keeps for as long as it exists.
struct MainWindowState {
  char working_directory[kWorkingDirectorySize];  // settings file and capture dumps
  char remote_path[kRemotePathSize];              // last remote loaded or saved
  std::int32_t new_button_counter;                // numbers "New Button %d"
};

extern MainWindowState main_window_state;

// The handler of dialog 130; the state above is the window's. Without a
// settings place it reads vantrel.ini from the folder it opens in; with one,
// from the place's folder, and logs the place's note.
//
// A button learned into a remote whose buttons play at another Filler or
// DataClock would make them play wrong: the window asks whether the remote
// keeps its clocks (the button written at them), takes the button's, or the
// button is given up. A caller that settles the clocks itself (the command
// line) opens it with ClockQuestion::Leave.
enum class ClockQuestion { Ask, Leave };

class MainWindowHandler final : public DialogHandler {
 public:
  explicit MainWindowHandler(FileChooser& file_chooser, const SettingsPlace* settings_place = nullptr,
                             ClockQuestion clock_question = ClockQuestion::Ask)
      : file_chooser_(file_chooser), settings_place_(settings_place), clock_question_(clock_question) {}
  void on_open(Window& window) override;
  void on_command(Window& window, int id, Notification notification) override;

 private:
  FileChooser& file_chooser_;
  const SettingsPlace* settings_place_;
  ClockQuestion clock_question_;
  Remote remote_on_file_;  // as last loaded or saved; what Close and Load file compare with
};

// True from the read command until the capture worker has handed the window
// back; meanwhile the commands that touch the shared stores are disabled.
bool capture_running();

// What a window program does before its first window opens: finds its settings
// file (settings_place.h), loads it and shows the interface from then on in the
// language that its Language key or the locale chooses.
SettingsPlace prepare_window_program();

// The program: creates the one FileChooser, runs the main window on system
// until it closes and returns the exit code 0. When a capture is still running
// then, the process ends at once, with the worker, so nothing it uses is destroyed
// under it.
int run_program(WindowSystem& system, const SettingsPlace& settings_place);
