#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/dump_file.h"
#include "model/sample_store.h"
#include "playback/playback.h"

namespace {

// A zero Filler or DataClock (an empty field) divides as IEEE arithmetic does,
// to an infinity (NaN for 0/0), spelled out so that no build mode makes it undefined.
double divide_by_field(double numerator, std::int32_t denominator) {
  if (denominator != 0) return numerator / denominator;
  if (numerator > 0) return std::numeric_limits<double>::infinity();
  if (numerator < 0) return -std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

// d - trunc(B) + 1 overflows a 32-bit counter only for a negative bit length
// (a DataClock above 2^31 read back as negative); it then stays at the top.
std::int32_t next_bit_counter(std::int32_t samples_in_bit, double bit_length) {
  const double next = samples_in_bit - std::trunc(bit_length) + 1.0;
  if (next >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(next);
}

void write_reconstruction_dump() {
  write_dump("ir_data.reconstruct.raw", SampleBuffer, std::min(sample_count, kSampleCapacity));
}

}  // namespace

void synthesize_code(const char* bits, std::int32_t filler, std::int32_t data_clock) {
  // The phase advances by 2 per sample, so one carrier period spans phase_span / 2 samples.
  const auto phase_span = static_cast<float>(divide_by_field(2.0 * samples_per_second, filler));
  double phase = 0.0;
  std::int32_t samples_in_bit = 0;
  const char* bit = bits;
  while (sample_count < kSampleCapacity && *bit != '\0') {
    phase += 1.0;
    const bool active = *bit == '1' && phase <= phase_span * 0.5;
    SampleBuffer[sample_count] = active ? kLight : kDark;
    ++sample_count;
    if (phase >= phase_span) phase -= phase_span;
    phase += 1.0;
    const double bit_length = divide_by_field(samples_per_second, data_clock);
    if (samples_in_bit >= bit_length) {
      ++bit;
      samples_in_bit = next_bit_counter(samples_in_bit, bit_length);
    } else {
      ++samples_in_bit;
    }
  }
  write_reconstruction_dump();
}

void append_pause(std::int32_t milliseconds) {
  const double samples = milliseconds * static_cast<double>(samples_per_second) * static_cast<double>(0.001f);
  if (!(samples >= 1.0)) return;  // truncated toward zero this is below 1 (NaN too)
  if (sample_count >= kSampleCapacity) return;
  const std::uint32_t room = kSampleCapacity - sample_count;
  // Compared before the conversion, so a pause longer than any buffer stays defined.
  const std::uint32_t length = samples >= room ? room : static_cast<std::uint32_t>(samples);
  std::memset(SampleBuffer + sample_count, kDark, length);
  sample_count += length;
}
