#include "app/button_protocol.h"


#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "notation/code_notation.h"
#include "signal/code_layout.h"
#include "signal/signal.h"
#include "app/window_codes.h"

namespace {

// The repeat code as the optimiser leaves it: run-length groups and shortcut
// letters, but no prefix or suffix.
void expand_repeat_code(const char* code, char* out) {
  char work[kCodeTextSize];
  const char* text = code;
  if (rle_expand(code, work) == 0) text = work;
  shortcut_expand(text, out);
}

}  // namespace

bool decode_button_code(Window& window, const char* code, ProtocolDecoding& out) {
  out.protocol = nullptr;
  out.parameters.count = 0;
  static char bits[kCodeTextSize];
  static char repeat_code[kCodeTextSize];
  static char repeat_bits[kCodeTextSize];
  static Signal signal;
  expand_code(code, bits);
  window.get_text(control::kRepeatCode, repeat_code, sizeof repeat_code);
  expand_repeat_code(repeat_code, repeat_bits);
  const auto filler = static_cast<std::int32_t>(window.get_number(control::kFiller));
  const auto data_clock = static_cast<std::int32_t>(window.get_number(control::kDataClock));
  if (!code_signal(bits, repeat_bits, filler, data_clock, samples_per_second, signal)) return false;
  return decode_signal(signal, out);
}

void describe_button_code(Window& window, const char* code, char* text, std::size_t size) {
  ProtocolDecoding decoding;
  decode_button_code(window, code, decoding);
  format_decoding(decoding, text, size);
}
