#include <cstring>

#include "model/sample_store.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "playback/playback.h"
#include "port/line_io.h"

namespace {

// bits (kLongCodeSize bytes) := the code as play sends it. The adaptive
// analysis stores a whole press, up to kLongCodeBits, in the compact form.
void expand_played_code(const char* code, const char* prefix, const char* suffix, char* bits) {
  expand_code_as_played(code, prefix, suffix, settings.Adaptive != 0, bits);
}

}  // namespace

void play_code(const char* code, const char* prefix, const char* suffix, std::int32_t filler,
               std::int32_t data_clock, std::int32_t copies) {
  compute_line_masks();
  char bits[kLongCodeSize];
  expand_played_code(code, prefix, suffix, bits);
  sample_count = 0;
  synthesize_copies(bits, filler, data_clock, copies);
  transmit_samples();
}

void play_held_code(const char* code, const char* prefix, const char* suffix, const char* repeat_code,
                    std::int32_t filler, std::int32_t data_clock, std::int32_t copies) {
  char repeat_bits[kCodeTextSize];
  expand_code(repeat_code, repeat_bits, "", "");  // the repeat code has no prefix or suffix of its own
  if (std::strchr(repeat_bits, '1') == nullptr) {
    play_code(code, prefix, suffix, filler, data_clock, copies);
    return;
  }
  compute_line_masks();
  char bits[kLongCodeSize];
  expand_played_code(code, prefix, suffix, bits);
  sample_count = 0;
  synthesize_held(bits, repeat_bits, filler, data_clock, copies);
  transmit_samples();
}
