#include "app/capture_worker.h"

#include <cstdio>

#include "app/button_list.h"
#include "app/main_window_controls.h"
#include "app/window_codes.h"
#include "capture/capture_run.h"
#include "capture/signal_analysis.h"
#include "devices/device_backend.h"
#include "model/button_table.h"
#include "model/settings.h"

CaptureRecord last_capture;

namespace {

void set_number_text(Window& window, int id, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.2f", value);
  window.set_text(id, text);
}

}  // namespace

void show_learned_key(Window& window, const LearnResult& result) {
  if (!result.learned) return;
  window.set_text(control::kRepeatCode, result.repeat_code);
  // A press that does not repeat is played as it was received, once.
  if (result.single_press) window.set_text(control::kPacketCount, "1");
  add_button(kLearnedButtonName, result.code);
  set_number_text(window, control::kFiller, result.filler);
  set_number_text(window, control::kDataClock, result.data_clock);
  refresh_button_list(window);
  window.list_select(control::kButtonList, window.list_count(control::kButtonList) - 1);
}

LearnResult capture_into_window(Window& window) {
  const WindowKeyAffixes affixes(window);
  const unsigned failures_before = device_failure_count();
  LearnResult result = run_capture({settings, affixes}, last_capture);
  // A device that failed during the capture gave only a part of it (its log
  // line says so): what the analysis made of that part is no button.
  if (device_failure_count() != failures_before) result.learned = false;
  if (result.learned) window.on_ui_thread([&] { show_learned_key(window, result); });
  return result;
}

int capture_thread(Window& window, LearnResult* learned) {
  const LearnResult result = capture_into_window(window);
  window.on_ui_thread([&] { show_selected_button(window); });
  if (learned != nullptr) *learned = result;
  return 0;
}
