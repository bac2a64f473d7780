// A stand-in for the main window with the fields the notation reads and writes
// (log, repeat code, prefix, suffix), registered as main_window, and an empty
// button table with every optimiser switch off.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/button_table.h"
#include "model/main_window.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "windowing/headless/headless.h"

namespace notation_test {

inline const ControlTemplate kFieldControls[] = {
    {ControlKind::MultiLineEdit, control::kLog, "", 0, 0, 100, 40, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kRepeatCode, "", 0, 40, 100, 20, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kPrefix, "", 0, 60, 100, 20, kStyleVScroll},
    {ControlKind::MultiLineEdit, control::kSuffix, "", 0, 80, 100, 20, kStyleVScroll},
};
inline const DialogTemplate kFieldWindow{130, "fields", 0, 0, 100, 100, "MS Sans Serif", 8,
                                         kFieldControls, 4};

class NotationTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    clear_buttons();
    main_window = &window;
  }
  void TearDown() override { main_window = nullptr; }

  std::string field(int id) { return window.text(id); }
  void set_field(int id, const std::string& text) { window.set_text(id, text.c_str()); }

  static std::string expand(const std::string& code) {
    char out[kCodeTextSize];
    expand_code(code.c_str(), out);
    return out;
  }

  static void load_codes(const std::vector<std::string>& codes) {
    clear_buttons();
    for (const std::string& code : codes) add_button("key", code.c_str());
  }
  static std::vector<std::string> codes() {
    std::vector<std::string> result;
    char code[kCodeTextSize];
    for (std::int32_t i = 0; i < button_count(); ++i) {
      get_button_code(i, code, sizeof code);
      result.emplace_back(code);
    }
    return result;
  }

  class NoBehaviour : public DialogHandler {
    void on_open(Window&) override {}
    void on_command(Window&, int, Notification) override {}
  };
  HeadlessSystem system;
  NoBehaviour behaviour;
  HeadlessDialog& window = system.open(kFieldWindow, behaviour);
};

}  // namespace notation_test
