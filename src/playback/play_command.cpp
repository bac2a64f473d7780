#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "notation/code_notation.h"
#include "playback/playback.h"
#include "port/line_io.h"

void play_selected_button(Window& window) {
  // What is played is the stored code of the selected button, not text typed into the field.
  show_selected_button(window);
  compute_line_masks();
  char code[kCodeTextSize];
  window.get_text(control::kButtonCode, code, sizeof code);
  // The field shows at most 511 characters of a code; a longer one (up to the
  // table's 1023) is played whole, not cut where the field cut it.
  const int selected = window.list_selection(control::kButtonList);
  if (selected >= 0 && selected < button_count()) get_button_code(selected, code, sizeof code);
  char bits[kCodeTextSize];
  expand_code(code, bits);
  const auto filler = static_cast<std::int32_t>(window.get_number(control::kFiller));
  const auto data_clock = static_cast<std::int32_t>(window.get_number(control::kDataClock));
  sample_count = 0;
  const auto count = static_cast<std::int32_t>(window.get_number(control::kPacketCount));
  synthesize_copies(bits, filler, data_clock, count);
  transmit_samples();
}
