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

// The synthesis as it is defined, one sample at a time.
void synthesize_by_sample(const char* bit, float phase_span, std::int32_t data_clock) {
  double phase = 0.0;
  std::int32_t samples_in_bit = 0;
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
}

// The same waveform a run of samples at a time, for a phase span of 2 or more
// and a bit length of 1 or more, where the loop above spends most of its time.
// Sample k of a call (k = 0, 1, ...) meets the phase 1 + 2k less the spans that
// wrapped before it; with a span of at least 2 one wrap per sample always
// suffices, so sample k >= 1 lies in carrier period m = floor((2k - 1) / span)
// (sample 0 in period 0). Period m begins at the first k with 2k - 1 >= m *
// span, and its sample k is light while 1 + 2k <= m * span + span / 2. The
// accumulator's every value is a whole multiple of the float span's lowest
// bit and far within a double's 53 bits, so its steps are exact; counted in
// those units, the same bounds are exact integers here.
struct CarrierUnits {
  std::int64_t one;      // the phase 1
  std::int64_t span;     // the phase span
  int shift;             // dividing by 2 * one
  double inverse_span;   // for a first guess at a quotient by span
};

// A span this long never wraps within one buffer, and half of it lies past the
// phase of its last sample: a mark is light throughout.
constexpr float kUnbrokenSpan = 8388608.0f;  // 2^23

// The units of a span in [2, 2^23): span = mantissa * 2^(exponent - 24) with a
// mantissa of 24 bits, so in units of 2^(exponent - 25) the span is 2 * mantissa.
CarrierUnits carrier_units(float span) {
  if (!(span >= 2.0f && span < kUnbrokenSpan)) return {1, 2, 1, 0.5};  // not used
  int exponent = 0;
  const float fraction = std::frexp(span, &exponent);
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
  const int shift = 25 - exponent;
  return {std::int64_t{1} << shift, 2 * mantissa, shift + 1, 1.0 / static_cast<double>(2 * mantissa)};
}

constexpr std::size_t kShortRun = 16;
// Up to this span a period has at most span / 4 + 1 light and span / 4 + 2
// dark samples, each run within one short store, and lasts at most 29 samples,
// so a period begun kShortPeriodMargin samples before the end keeps both stores inside.
constexpr float kShortPeriodSpan = 56.0f;
constexpr std::int64_t kShortPeriodMargin = 48;
constexpr std::uint8_t kLightRun[kShortRun] = {kLight, kLight, kLight, kLight, kLight, kLight, kLight, kLight,
                                               kLight, kLight, kLight, kLight, kLight, kLight, kLight, kLight};
constexpr std::uint8_t kDarkRun[kShortRun] = {kDark, kDark, kDark, kDark, kDark, kDark, kDark, kDark,
                                              kDark, kDark, kDark, kDark, kDark, kDark, kDark, kDark};

// Samples begin..end - 1 become value. A short run is one 16-byte store when
// that stays below limit: what it writes past end lies in the runs that follow
// up to limit, which rewrite it.
void fill_run(std::int64_t begin, std::int64_t end, std::int64_t limit, std::uint8_t value) {
  if (begin >= end) return;
  std::uint8_t* first = SampleBuffer + begin;
  if (end - begin <= static_cast<std::int64_t>(kShortRun) && begin + static_cast<std::int64_t>(kShortRun) <= limit)
    std::memcpy(first, value == kLight ? kLightRun : kDarkRun, kShortRun);
  else
    std::memset(first, value, static_cast<std::size_t>(end - begin));
}

// The carrier of the given span over the samples first..last - 1 of a call
// whose sample 0 is at buffer index origin; short stores stay below limit.
void lay_carrier(float span, const CarrierUnits& units, std::int64_t first, std::int64_t last, std::int64_t origin,
                 std::int64_t limit) {
  if (span >= kUnbrokenSpan) {
    fill_run(origin + first, origin + last, limit, kLight);
    return;
  }
  const std::int64_t light_bias = units.span / 2 - units.one;  // light while 2k * one <= m * span + light_bias
  const std::int64_t start_bias = 3 * units.one - 1;           // the next period from 2k * one >= (m + 1) * span + one
  // The period of sample first, floor(one * (2 * first - 1) / span): guessed, then made exact.
  const std::int64_t before_first = first == 0 ? 0 : units.one * (2 * first - 1);
  auto period = static_cast<std::int64_t>(static_cast<double>(before_first) * units.inverse_span);
  while (period > 0 && period * units.span > before_first) --period;
  while ((period + 1) * units.span <= before_first) ++period;
  std::int64_t period_phase = period * units.span;  // m * span
  std::int64_t begin = first;
  if (span <= kShortPeriodSpan) {
    // Far from the call's end each run is one 16-byte store, which covers it
    // whole; each store's excess is rewritten by the stores after it, and so
    // is the last period's part past this mark, by the runs that follow it.
    std::uint8_t* const call = SampleBuffer + origin;
    while (begin < last && origin + begin + kShortPeriodMargin <= limit) {
      const std::int64_t light_end = ((period_phase + light_bias) >> units.shift) + 1;
      period_phase += units.span;
      const std::int64_t end = (period_phase + start_bias) >> units.shift;
      std::memcpy(call + begin, kLightRun, kShortRun);
      std::memcpy(call + std::max(begin, light_end), kDarkRun, kShortRun);
      begin = end;
    }
  }
  while (begin < last) {
    const std::int64_t light_end = std::min(((period_phase + light_bias) >> units.shift) + 1, last);
    period_phase += units.span;
    const std::int64_t end = std::min((period_phase + start_bias) >> units.shift, last);
    fill_run(origin + begin, origin + light_end, limit, kLight);
    fill_run(origin + std::max(begin, light_end), origin + end, limit, kDark);
    begin = end;
  }
}

// The bits' lengths in samples, one after another, as the definition's counter
// ends them: a bit ends with the sample at which the counter has reached the
// bit length. Once a bit leaves the counter where it found it, every later bit
// does the same, and so lasts as long.
struct BitClock {
  double bit_length;            // 1 or more here
  std::int64_t counter_at_end;  // the first whole number at or above the bit length
  std::int32_t samples_in_bit;
  std::int64_t steady_samples;  // the length of every later bit; 0 until known
};

BitClock start_bit_clock(double bit_length) {
  constexpr double kPastAnyBuffer = 2.0 * kSampleCapacity;
  auto at_end = static_cast<std::int64_t>(kPastAnyBuffer);
  if (bit_length < kPastAnyBuffer) {
    at_end = static_cast<std::int64_t>(bit_length);
    if (static_cast<double>(at_end) < bit_length) ++at_end;
  }
  return {bit_length, at_end, 0, 0};
}

// The samples of the next bit; more than any buffer holds when it never ends.
std::int64_t next_bit_samples(BitClock& clock) {
  if (clock.steady_samples != 0) return clock.steady_samples;
  const std::int64_t last_counter =
      clock.samples_in_bit >= clock.bit_length ? clock.samples_in_bit : clock.counter_at_end;
  const std::int64_t samples = last_counter - clock.samples_in_bit + 1;
  if (samples > static_cast<std::int64_t>(kSampleCapacity)) return samples;
  const std::int32_t next = next_bit_counter(static_cast<std::int32_t>(last_counter), clock.bit_length);
  if (next == clock.samples_in_bit) clock.steady_samples = samples;
  clock.samples_in_bit = next;
  return samples;
}

// False, having done nothing, when the phase span or the bit length lies
// outside what the runs reproduce exactly.
bool synthesize_by_runs(const char* bits, float phase_span, std::int32_t data_clock) {
  const double bit_length = divide_by_field(samples_per_second, data_clock);
  if (!(phase_span >= 2.0f) || !(bit_length >= 1.0)) return false;
  const std::int64_t origin = sample_count;
  const std::int64_t room = static_cast<std::int64_t>(kSampleCapacity) - origin;
  // The call's length first, so that short stores may reach past a run into
  // the runs after it, all of which are written later.
  BitClock clock = start_bit_clock(bit_length);
  std::int64_t length = 0;
  for (const char* bit = bits; *bit != '\0' && length < room; ++bit) length += next_bit_samples(clock);
  length = std::min(length, room);
  const std::int64_t limit = origin + length;

  // Then each stretch of marks, and each of spaces, as one run of the carrier or of dark.
  const CarrierUnits units = carrier_units(phase_span);
  clock = start_bit_clock(bit_length);
  const char* bit = bits;
  for (std::int64_t k = 0; k < length;) {
    const bool mark = *bit == '1';
    std::int64_t end = k;
    for (; end < length && *bit != '\0' && (*bit == '1') == mark; ++bit) end += next_bit_samples(clock);
    end = std::min(end, length);
    if (mark)
      lay_carrier(phase_span, units, k, end, origin, limit);
    else
      fill_run(origin + k, origin + end, limit, kDark);
    k = end;
  }
  sample_count = static_cast<std::uint32_t>(limit);
  return true;
}

}  // namespace

void synthesize_code(const char* bits, std::int32_t filler, std::int32_t data_clock) {
  // The phase advances by 2 per sample, so one carrier period spans phase_span / 2 samples.
  const auto phase_span = static_cast<float>(divide_by_field(2.0 * samples_per_second, filler));
  if (!synthesize_by_runs(bits, phase_span, data_clock)) synthesize_by_sample(bits, phase_span, data_clock);
  write_reconstruction_dump();
}

void synthesize_copies(const char* bits, std::int32_t filler, std::int32_t data_clock, std::int32_t copies) {
  constexpr std::int32_t kPauseAfterCopyMs = 25;
  const std::uint32_t first_copy = sample_count;
  std::uint32_t copy_length = 0;
  for (std::int32_t copy = 0; copy < copies; ++copy) {
    const std::uint32_t before = sample_count;
    if (copy == 0) {
      synthesize_code(bits, filler, data_clock);
      copy_length = sample_count - before;
    } else {
      // Appending never reaches back into the first copy, which stays as it was laid out.
      const std::uint32_t length = std::min(copy_length, kSampleCapacity - std::min(sample_count, kSampleCapacity));
      std::memcpy(SampleBuffer + sample_count, SampleBuffer + first_copy, length);
      sample_count += length;
      write_reconstruction_dump();
    }
    append_pause(kPauseAfterCopyMs);
    // A copy that added nothing (a full buffer, or nothing to add) means every later
    // copy adds nothing too; its dump already holds what they would write.
    if (sample_count == before) break;
  }
}

void synthesize_held(const char* bits, const char* repeat_bits, std::int32_t filler, std::int32_t data_clock,
                     std::int32_t copies) {
  if (copies <= 0) return;
  synthesize_copies(bits, filler, data_clock, 1);
  synthesize_copies(repeat_bits, filler, data_clock, copies - 1);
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
