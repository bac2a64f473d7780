#include "app/button_protocol.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/remote_window.h"
#include "irp/generic_decode.h"
#include "model/text.h"
#include "model/sample_store.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "signal/code_layout.h"
#include "signal/signal.h"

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

bool button_code_signal(const Remote& remote, const char* code, Signal& out) {
  static char bits[kLongCodeSize];
  static char repeat_code[kCodeTextSize];
  static char repeat_bits[kCodeTextSize];
  // A whole press kept in the compact long form (as the adaptive analysis
  // learns it, or an air conditioner's press made from settings) is read whole.
  expand_code_as_played(code, remote.prefix.c_str(), remote.suffix.c_str(), true, bits);
  bounded_copy(repeat_code, sizeof repeat_code, remote.repeat_code.c_str(), remote.repeat_code.size() + 1);
  expand_repeat_code(repeat_code, repeat_bits);
  const auto filler = static_cast<std::int32_t>(parse_dialog_number(remote.filler.c_str()));
  const auto data_clock = static_cast<std::int32_t>(parse_dialog_number(remote.data_clock.c_str()));
  if (!code_signal(bits, repeat_bits, filler, data_clock, samples_per_second, out)) return false;
  // Without a repeat code a remote of packet count 1 plays the code once, with no copy after it.
  if (std::strchr(repeat_bits, '1') == nullptr && parse_dialog_number(remote.packet_count.c_str()) == 1)
    out.repeat.clear();
  return true;
}

bool decode_button_code(const Remote& remote, const char* code, ProtocolDecoding& out) {
  out.protocol = nullptr;
  out.parameters.count = 0;
  static Signal signal;
  return button_code_signal(remote, code, signal) && decode_signal(signal, out);
}

void describe_button_code(const Remote& remote, const char* code, char* text, std::size_t size) {
  ProtocolDecoding decoding;
  decode_button_code(remote, code, decoding);
  format_decoding(decoding, text, size);
}

bool decode_button_code(Window& window, const char* code, ProtocolDecoding& out) {
  // One header kept from call to call: decoding after a capture allocates nothing.
  static Remote remote;
  remote_header_into(window, remote);
  return decode_button_code(remote, code, out);
}

void describe_button_code(Window& window, const char* code, char* text, std::size_t size) {
  ProtocolDecoding decoding;
  decode_button_code(window, code, decoding);
  format_decoding(decoding, text, size);
}

void describe_button_code_briefly(Window& window, const char* code, char* text, std::size_t size) {
  const Remote remote = remote_header_from_window(window);
  ProtocolDecoding decoding;
  static Signal signal;
  if (decode_button_code(remote, code, decoding) || !button_code_signal(remote, code, signal)) {
    format_decoding(decoding, text, size);
    return;
  }
  std::vector<std::uint32_t> press;
  for (const TimingSequence* sequence : {&signal.intro, &signal.repeat}) {
    const auto entries = timing_entries(*sequence);
    press.insert(press.end(), entries.begin(), entries.end());
  }
  GenericDecoding generic;
  analyse_generic(press, signal.carrier_hz, generic);
  std::snprintf(text, size, "unknown: %s", format_generic_briefly(generic).c_str());
}
