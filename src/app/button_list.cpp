#include "app/button_list.h"

#include <cstdint>

#include "app/main_window_controls.h"
#include "model/button_table.h"

void refresh_button_list(Window& window) {
  while (window.list_count(control::kButtonList) > 0) window.list_delete(control::kButtonList, 0);
  char name[kNameSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    window.list_add(control::kButtonList, name);
  }
}

void show_selected_button(Window& window) {
  const int index = window.list_selection(control::kButtonList);
  char name[kNameSize];
  get_button_name(index, name);
  window.set_text(control::kButtonName, name);
  char code[kShownCodeSize];
  get_button_code(index, code, sizeof code);
  window.set_text(control::kButtonCode, code);
}
