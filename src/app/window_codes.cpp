#include "app/window_codes.h"

#include <cstdint>
#include <cstring>

#include "app/button_list.h"
#include "model/button_table.h"
#include "model/settings.h"
#include "notation/optimizer.h"
#include "notation/prefix_suffix.h"
#include "playback/playback.h"
#include "text/cp1251.h"

void expand_code(const char* code, char* out) {
  char prefix[kCodeTextSize] = "";
  char suffix[kCodeTextSize] = "";
  if (Window* window = main_window) WindowKeyAffixes(*window).read(prefix, suffix);
  expand_code(code, out, prefix, suffix);
}

void WindowKeyAffixes::read(char (&prefix)[kCodeTextSize], char (&suffix)[kCodeTextSize]) const {
  window_.get_text(control::kPrefix, prefix, sizeof prefix);
  window_.get_text(control::kSuffix, suffix, sizeof suffix);
}

void read_code_fields(Window& window, CodeFields& fields) {
  window.get_text(control::kPrefix, fields.prefix, sizeof fields.prefix);
  window.get_text(control::kSuffix, fields.suffix, sizeof fields.suffix);
  window.get_text(control::kRepeatCode, fields.repeat_code, sizeof fields.repeat_code);
}

void write_code_fields(const CodeFields& fields, Window& window) {
  CodeFields shown;
  read_code_fields(window, shown);
  if (std::strcmp(shown.prefix, fields.prefix) != 0) window.set_text(control::kPrefix, fields.prefix);
  if (std::strcmp(shown.suffix, fields.suffix) != 0) window.set_text(control::kSuffix, fields.suffix);
  if (std::strcmp(shown.repeat_code, fields.repeat_code) != 0) window.set_text(control::kRepeatCode, fields.repeat_code);
}

void expand_all_codes(Window& window) {
  CodeFields fields;
  read_code_fields(window, fields);
  expand_all_codes(fields.prefix, fields.suffix);
  // Only now: every expansion above needed both fields.
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
}

void optimize_codes(Window& window) {
  CodeFields fields;
  read_code_fields(window, fields);
  optimize_codes(fields);
  write_code_fields(fields, window);
}

void extract_prefix_suffix(Window& window) {
  CodeFields fields;
  read_code_fields(window, fields);
  extract_prefix_suffix(fields);
  write_code_fields(fields, window);
}

void play_selected_button(Window& window) {
  show_selected_button(window);
  char code[kCodeTextSize];
  window.get_text(control::kButtonCode, code, sizeof code);
  // The field shows at most 511 characters of a code; a longer one (up to the
  // table's 1023) is played whole, not cut where the field cut it.
  const int selected = window.list_selection(control::kButtonList);
  const bool chosen = selected >= 0 && selected < button_count();
  if (chosen) get_button_code(selected, code, sizeof code);
  CodeFields fields;
  read_code_fields(window, fields);
  const auto filler = static_cast<std::int32_t>(window.get_number(control::kFiller));
  const auto data_clock = static_cast<std::int32_t>(window.get_number(control::kDataClock));
  const auto copies = static_cast<std::int32_t>(window.get_number(control::kPacketCount));
  // With the adaptive analysis a held button is played as the remote sent it:
  // the key once, then its learned repeat key.
  if (settings.Adaptive != 0)
    play_held_code(code, fields.prefix, fields.suffix, fields.repeat_code, filler, data_clock, copies);
  else
    play_code(code, fields.prefix, fields.suffix, filler, data_clock, copies);
  // Without a button only the prefix and the suffix go out, which may be nothing at all.
  if (!chosen)
    window.show_message(MessageRequest{"Кнопка не выбрана: переданы только префикс и суффикс"_cp1251, {"OK"}, 1});
}
