#include "play_window.h"

#include <cstdio>

#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"

namespace playback_test {
void PlayWindowTest::SetUp() {
  saved_machine_ = machine_ops;
  reset_settings();
  clear_buttons();
  samples_per_second = 700000.0f;
  sample_count = 0;
  std::remove("ir_data.reconstruct.raw");
}

void PlayWindowTest::TearDown() { machine_ops = saved_machine_; }

void PlayWindowTest::select_new_button(const char* name, const char* code) {
  add_button(name, code);
  refresh_button_list(*window);
  window->list_select(control::kButtonList, button_count() - 1);
}

}  // namespace playback_test
