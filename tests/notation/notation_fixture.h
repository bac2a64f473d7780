// The notation tests' start: the stand-in main window, an empty button table
// and every optimiser switch off.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "support/field_window.h"
#include "app/window_codes.h"

namespace notation_test {

class NotationTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    clear_buttons();
  }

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

  vantrel_test::FieldWindow fields;
  HeadlessDialog& window = fields.dialog();
};

}  // namespace notation_test
