// The main window on the headless backend with the simulated adapter, and the
// few steps the fault tests take through it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/dialog_templates.h"
#include "app/main_window_fixture.h"
#include "support/field_window.h"
#include "support/test_env.h"

namespace reliability_test {

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Whether the folder holds anything but the given names: a failed save must
// leave no temporary file behind.
inline bool only_these_in(const std::string& folder, std::initializer_list<std::string> names) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    bool known = false;
    for (const std::string& name : names) known = known || entry.path().filename() == name;
    if (!known) return false;
  }
  return true;
}

class ReliabilityTest : public MainWindowTest {
 protected:
  std::string log() { return window().text(control::kLog); }

  void save_as(const std::string& path) {
    system_.answer_next_file_dialog(path);
    window().click(control::kSaveAs);
  }
  void load(const std::string& path) {
    system_.answer_next_file_dialog(path);
    window().click(control::kLoad);
  }
  // The settings dialog, closed with OK: the settings file is rewritten.
  void settings_ok() {
    system_.on_next_modal([](HeadlessDialog& dialog) { dialog.click(settings_control::kOk); });
    window().click(control::kSettings);
  }
  void finish_capture() {
    ASSERT_TRUE(system_.pump_until([] { return !capture_running(); }));
  }
};

// With the settings file that ships, so that a capture can learn.
class ShippedSettingsTest : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    // The plain analysis, whose key texts these tests compare with.
    vantrel_test::write_file("vantrel.ini", vantrel_test::shipped_settings(vantrel_test::Analysis::Plain));
  }
};

}  // namespace reliability_test
