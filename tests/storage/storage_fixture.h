// What the settings-file and remote-file tests share: the stand-in main window
// and a way to make writing fail midway.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "support/test_env.h"
#include "support/field_window.h"

namespace storage_test {

class StorageTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    clear_buttons();
  }

  std::string log() { return window.text(control::kLog); }

  vantrel_test::FieldWindow fields;
  HeadlessDialog& window = fields.dialog();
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

}  // namespace storage_test
