// What the settings-file and remote-file tests share: a main window with the
// ten header fields and the log, and a way to make writing fail midway.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "model/button_table.h"
#include "model/main_window.h"
#include "model/settings.h"
#include "support/test_env.h"
#include "windowing/headless/headless.h"

namespace storage_test {

inline const ControlTemplate kHeaderControls[] = {
    {ControlKind::Edit, control::kDeviceClass, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::Edit, control::kManufacturer, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::Edit, control::kModel, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::Edit, control::kFiller, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::Edit, control::kDataClock, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::MultiLineEdit, control::kLog, "", 0, 0, 10, 10, kStyleVScroll},
    {ControlKind::Edit, control::kComment, "", 0, 0, 10, 10, kStyleNone},
    {ControlKind::MultiLineEdit, control::kRepeatCode, "", 0, 0, 10, 10, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kPrefix, "", 0, 0, 10, 10, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kSuffix, "", 0, 0, 10, 10, kStyleVScroll},
    {ControlKind::Edit, control::kPacketCount, "", 0, 0, 10, 10, kStyleNone},
};
inline const DialogTemplate kHeaderWindow{130, "Vantrel", 0, 0, 424, 285, "MS Sans Serif", 8,
                                          kHeaderControls, 11};

class NoBehaviour : public DialogHandler {
  void on_open(Window&) override {}
  void on_command(Window&, int, Notification) override {}
};

class StorageTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    clear_buttons();
    main_window = &window;
  }
  void TearDown() override { main_window = nullptr; }

  std::string log() { return window.text(control::kLog); }

  HeadlessSystem system;
  NoBehaviour behaviour;
  HeadlessDialog& window = system.open(kHeaderWindow, behaviour);
};

// The names in a folder, to see that a failed save leaves no temporary file behind.
inline std::set<std::string> folder_entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// While it lives, no file of this process may grow past a few bytes: writing
// fails midway as on a full disk (also for root, unlike a write-protected file).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

inline bool running_as_root() { return geteuid() == 0; }

}  // namespace storage_test
