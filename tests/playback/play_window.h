// A small stand-in for the main window with the fields that a capture and a
// playback read and write, registered as main_window for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include "port/machine_ops.h"
#include "windowing/headless/headless.h"

namespace playback_test {

class PlayWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a button to the table and the list and selects it.
  void select_new_button(const char* name, const char* code);

  HeadlessSystem system;
  HeadlessDialog* window = nullptr;

 private:
  class NoBehaviour : public DialogHandler {
    void on_open(Window&) override {}
    void on_command(Window&, int, Notification) override {}
  };
  NoBehaviour behaviour_;
  MachineOps saved_machine_{};
};

}  // namespace playback_test
