// The main window's button list (control 1014) and current-button fields, as
// the capture and the window's own commands both keep them in step with the
// button table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/main_window_controls.h"
#include "model/button_table.h"
#include "windowing/window.h"

// Inline, as the capture worker still keeps the list in step itself.

// Rebuilds list 1014 from the button table; the selection is lost.
inline void refresh_button_list(Window& window) {
  while (window.list_count(control::kButtonList) > 0) window.list_delete(control::kButtonList, 0);
  char name[kNameSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    window.list_add(control::kButtonList, name);
  }
}

// The room of the code field's text as the window shows (and plays) a button's code.
inline constexpr std::size_t kShownCodeSize = 512;

// The selected button's name into 1051 and its code (at most 511 characters)
// into 1017; both empty when nothing is selected.
inline void show_selected_button(Window& window) {
  const int index = window.list_selection(control::kButtonList);
  char name[kNameSize];
  get_button_name(index, name);
  window.set_text(control::kButtonName, name);
  char code[kShownCodeSize];
  get_button_code(index, code, sizeof code);
  window.set_text(control::kButtonCode, code);
}

