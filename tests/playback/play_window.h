// The playback tests' start: the stand-in main window, empty settings and
// table, 700000 samples per second, no dump left from before.
#pragma once

#include <gtest/gtest.h>

#include "port/machine_ops.h"
#include "support/field_window.h"

namespace playback_test {

class PlayWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a button to the table and the list and selects it.
  void select_new_button(const char* name, const char* code);

  vantrel_test::FieldWindow fields;
  HeadlessSystem& system = fields.system();
  HeadlessDialog* window = &fields.dialog();

 private:
  MachineOps saved_machine_{};
};

}  // namespace playback_test
