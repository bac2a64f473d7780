// The main window on the headless backend with the simulated adapter, for the
// tests of the window's commands.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/dialog_templates.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "sim/sim_adapter.h"
#include "support/field_window.h"
#include "support/test_env.h"
#include "windowing/headless/headless.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fresh, empty current folder even when several tests share one process.
    ASSERT_EQ(chdir(vantrel_test::scratch_dir().c_str()), 0);
    for (const auto& entry : std::filesystem::directory_iterator("."))
      std::filesystem::remove_all(entry.path());
    reset_settings();
    clear_buttons();
    main_window = nullptr;
    install_simulated_adapter();
    sim_configure(SimConfig{});
  }

  // The window goes with the system; nothing may log into it afterwards.
  void TearDown() override { main_window = nullptr; }

  // Opens dialog 130 in the current folder, after an optional settings file.
  HeadlessDialog& open_main_window() {
    window_ = &system_.open(kMainWindowTemplate, handler_);
    return *window_;
  }

  HeadlessDialog& window() { return *window_; }

  // Close, Load file and quitting give up unsaved changes without asking,
  // as before the question came (the settings' AskToSave=0).
  void ask_no_save_questions() { std::strcpy(settings.AskToSave, "0"); }

  // Clicks Add count times.
  void add_buttons(int count) {
    for (int i = 0; i < count; ++i) window_->click(control::kAdd);
  }

  HeadlessSystem system_;
  FileChooser file_chooser_;
  MainWindowHandler handler_{file_chooser_};
  HeadlessDialog* window_ = nullptr;
};
