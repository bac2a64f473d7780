// The optimise command over a button table made from the input, under the
// switches the input picks: every text within its capacity, and every code
// of bits expands back to the bits it had (final zeros aside when they were
// normalised or the codes became RC-5 forms), as does the repeat code.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "notation/optimizer.h"
#include "app/window_codes.h"

namespace {

enum class TableKind { Bits, Rc5Frames, AnyText };

// A table past a few dozen buttons shows the optimiser nothing new (the
// common prefix, suffix and repeat are the same question for 2 buttons as for
// 256) and only makes a run slow: each button's code is rewritten pattern
// after pattern.
constexpr std::int32_t kMostButtons = 24;

// Each byte is 7 literal bits, or a run of one bit (up to 1024 long, past
// what one group can count).
std::string bits(FuzzedDataProvider& input, std::size_t most_bytes) {
  std::string text;
  for (std::size_t n = input.ConsumeIntegralInRange<std::size_t>(0, most_bytes); n > 0; --n) {
    fuzz::append_fuzzed_bits(text, input.ConsumeIntegral<std::uint8_t>());
  }
  return text;
}

std::string rc5_frame(FuzzedDataProvider& input) {
  const int value = 0x3000 | input.ConsumeIntegralInRange(0, 1) << 11 | input.ConsumeIntegralInRange(0, 0x1F) << 6 |
                    input.ConsumeIntegralInRange(0, 0x3F);
  std::string text = "1";
  for (int bit = 12; bit >= 0; --bit) text += (value >> bit & 1) != 0 ? "01" : "10";
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: text.pop_back(); break;
    case 1: text += "1"; break;
    default: text.append(input.ConsumeIntegralInRange<std::size_t>(0, 12), '0');
  }
  return text;
}

std::string code_text(int id) {
  char text[kCodeTextSize];
  fuzz::main_dialog().get_text(id, text, sizeof text);
  return text;
}

std::string expanded(const char* code) {
  char out[kCodeTextSize];
  expand_code(code, out);
  return out;
}

// An RC-5 form keeps no toggle: its frame always has toggle 0 ("10").
std::string without_toggle(std::string frame) {
  if (frame.size() >= 5) frame.replace(3, 2, "10");
  return frame;
}

std::string without_final_zeros(std::string text) {
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto switches = input.ConsumeIntegral<std::uint8_t>();
  const auto kind = static_cast<TableKind>(input.ConsumeIntegralInRange(0, 2));

  HeadlessDialog& window = fuzz::main_dialog();
  reset_settings();
  clear_buttons();
  std::string prefix, suffix;
  if (kind == TableKind::Bits) {
    prefix = bits(input, 8);
    suffix = bits(input, 8);
  }
  window.set_text(control::kPrefix, prefix.c_str());
  window.set_text(control::kSuffix, suffix.c_str());
  const std::string repeat_code = bits(input, 16).substr(0, kCodeTextSize - 1);
  window.set_text(control::kRepeatCode, repeat_code.c_str());

  const std::string start = bits(input, 40);
  const std::string end = bits(input, 16) + "1";
  while (input.remaining_bytes() > 0 && button_count() < kMostButtons) {
    std::string code;
    switch (kind) {
      case TableKind::Bits:
        code = start + bits(input, 24) + end + std::string(input.ConsumeIntegral<std::uint8_t>(), '0');
        break;
      case TableKind::Rc5Frames: code = rc5_frame(input); break;
      case TableKind::AnyText: code = input.ConsumeRandomLengthString(1100); break;
    }
    add_button("key", code.c_str());
  }

  // What every code stands for before the optimiser sees it.
  register_main_window(&window);
  std::vector<std::string> before;
  for (std::int32_t i = 0; i < button_count(); ++i) before.push_back(expanded(button_table.codes[i]));

  settings.RC5 = switches & 1;
  settings.Shortcut = switches >> 1 & 1;
  settings.FinalZeroes = switches >> 2 & 1;
  settings.PrefixSuffix = switches >> 3 & 1;
  settings.RLE = switches >> 4 & 1;
  settings.RLE_Shortcut = switches >> 5 & 1;
  register_main_window(nullptr);  // the log stays quiet, so no message waits its millisecond
  expand_all_codes(window);
  optimize_codes(window);
  register_main_window(&window);

  FUZZ_CHECK(button_count() == static_cast<std::int32_t>(before.size()));
  for (std::int32_t i = 0; i < button_count(); ++i)
    FUZZ_CHECK(fuzz::terminated_within(button_table.codes[i], kCodeSize));
  for (int id : {control::kPrefix, control::kSuffix, control::kRepeatCode})
    FUZZ_CHECK(window.text(id).size() < kCodeTextSize);

  if (kind != TableKind::AnyText) {
    const bool became_rc5 = button_count() > 0 && std::string(button_table.codes[0]).rfind("RC5:", 0) == 0;
    const bool zeros_may_differ = settings.FinalZeroes != 0 || became_rc5;
    for (std::int32_t i = 0; i < button_count(); ++i) {
      const std::string now = expanded(button_table.codes[i]);
      if (zeros_may_differ)
        FUZZ_CHECK(without_final_zeros(now) ==
                   without_final_zeros(became_rc5 ? without_toggle(before[static_cast<std::size_t>(i)])
                                                  : before[static_cast<std::size_t>(i)]));
      else
        FUZZ_CHECK(now == before[static_cast<std::size_t>(i)]);
    }
    char repeat[kCodeTextSize];
    FUZZ_CHECK(rle_expand(code_text(control::kRepeatCode).c_str(), repeat) == 0);
    FUZZ_CHECK(repeat == repeat_code);
  }
  register_main_window(nullptr);
  return 0;
}
