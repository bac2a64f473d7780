#include "model/sample_store.h"
#include "notation/code_notation.h"
#include "playback/playback.h"
#include "port/line_io.h"

void play_code(const char* code, const char* prefix, const char* suffix, std::int32_t filler,
               std::int32_t data_clock, std::int32_t copies) {
  compute_line_masks();
  char bits[kCodeTextSize];
  expand_code(code, bits, prefix, suffix);
  sample_count = 0;
  synthesize_copies(bits, filler, data_clock, copies);
  transmit_samples();
}
