#include "signal/code_layout.h"

#include <cmath>
#include <cstring>

#include "signal/press.h"
#include "signal/signal.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;

std::uint32_t to_micros(double samples, double samples_per_second) {
  const double us = std::round(samples * kMicrosPerSecond / samples_per_second);
  if (!(us > 0)) return 0;
  return us >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(us);
}

}  // namespace

PlayedBitSamples played_bit_samples(double samples_per_second, std::int32_t data_clock) {
  // The synthesis counts d = 0, 1, ... and ends a bit at the first d >= B; the
  // next bit starts at d - trunc(B) + 1.
  const double bit = samples_per_second / data_clock;
  const double first = std::ceil(bit) + 1;
  const double restart = std::ceil(bit) - std::trunc(bit) + 1;
  const double later = restart >= bit ? 1 : std::ceil(bit) - restart + 1;
  return {first, later};
}

namespace {

// One copy appended to what out holds; false when bits hold nothing or the
// entries do not fit.
bool append_bits(const char* bits, std::int32_t data_clock, double samples_per_second, double pause_ms,
                 TimingSequence& out) {
  if (data_clock <= 0 || !(samples_per_second > 0)) return false;
  const PlayedBitSamples bit = played_bit_samples(samples_per_second, data_clock);
  double run_samples = 0;
  bool run_is_mark = false;
  bool first_bit = true;
  for (const char* c = bits; *c != '\0'; ++c) {
    const bool mark = *c == '1';
    if (c != bits && mark != run_is_mark) {
      if (!timing_append(out, run_is_mark, to_micros(run_samples, samples_per_second))) return false;
      run_samples = 0;
    }
    run_is_mark = mark;
    run_samples += first_bit ? bit.first : bit.later;
    first_bit = false;
  }
  if (first_bit) return false;
  if (!timing_append(out, run_is_mark, to_micros(run_samples, samples_per_second))) return false;
  const auto pause_us = static_cast<std::uint32_t>(std::lround(pause_ms * 1000.0));
  if (out.count() > 0 && !timing_append(out, false, pause_us)) return false;
  return out.count() > 0;
}

}  // namespace

bool lay_out_bits(const char* bits, std::int32_t data_clock, double samples_per_second, double pause_ms,
                  TimingSequence& out) {
  out.clear();
  return append_bits(bits, data_clock, samples_per_second, pause_ms, out);
}

bool lay_out_button(const char* bits, const char* repeat_bits, std::int32_t copies, std::int32_t data_clock,
                    double samples_per_second, TimingSequence& out) {
  out.clear();
  if (std::strchr(bits, '1') == nullptr) return false;
  const bool own_repeat = repeat_bits != nullptr && std::strchr(repeat_bits, '1') != nullptr;
  for (std::int32_t copy = 0; copy < copies; ++copy)
    if (!append_bits(copy > 0 && own_repeat ? repeat_bits : bits, data_clock, samples_per_second, kCopyPauseMs, out))
      return false;
  return out.count() > 0;
}

std::uint64_t units_in(std::uint32_t duration_us, double unit_us) {
  if (!(unit_us > 0)) return 1;
  const double units = std::round(duration_us / unit_us);
  if (units < 1) return 1;
  return units >= 1e18 ? static_cast<std::uint64_t>(1e18) : static_cast<std::uint64_t>(units);
}

std::uint64_t bits_needed(std::span<const std::uint32_t> durations_us, double unit_us) {
  std::uint64_t total = 0;
  for (std::uint32_t duration : durations_us) total += units_in(duration, unit_us);
  return total;
}

std::int32_t timings_to_bits(std::span<const std::uint32_t> durations_us, double unit_us, char* bits,
                             std::size_t capacity) {
  if (capacity == 0) return -1;
  bits[0] = '\0';
  const std::uint64_t needed = bits_needed(durations_us, unit_us);
  if (needed + 1 > capacity) return -1;
  std::size_t length = 0;
  for (std::size_t i = 0; i < durations_us.size(); ++i) {
    const auto units = static_cast<std::size_t>(units_in(durations_us[i], unit_us));
    std::memset(bits + length, timing_is_mark(static_cast<std::uint32_t>(i)) ? '1' : '0', units);
    length += units;
  }
  bits[length] = '\0';
  return static_cast<std::int32_t>(length);
}

bool code_signal(const char* bits, const char* repeat_bits, std::int32_t filler, std::int32_t data_clock,
                 double samples_per_second, Signal& out) {
  signal_clear(out);
  if (!lay_out_bits(bits, data_clock, samples_per_second, kCopyPauseMs, out.intro)) return false;
  const bool own_repeat = repeat_bits != nullptr && std::strchr(repeat_bits, '1') != nullptr;
  if (!own_repeat || !lay_out_bits(repeat_bits, data_clock, samples_per_second, kCopyPauseMs, out.repeat))
    out.repeat = out.intro;
  out.carrier_hz = filler > 0 ? filler : 0;
  out.duty = filler > 0 ? 0.5 : 0;
  return true;
}

TimingDeviation check_button(const char* bits, const char* repeat_bits, std::int32_t copies, std::int32_t data_clock,
                             double samples_per_second, std::span<const std::uint32_t> press, bool whole,
                             TimingSequence& played, PressSkew skew) {
  const bool laid_out = lay_out_button(bits, repeat_bits, copies, data_clock, samples_per_second, played);
  const auto entries = laid_out ? timing_entries(played) : std::span<const std::uint32_t>{};
  const PressPauses pauses{static_cast<std::uint32_t>(std::lround(kCopyPauseMs * 1000)),
                           static_cast<std::uint32_t>(kLeastFramePauseUs)};
  return compare_with_press(press, entries, whole, kReceiverTolerance, pauses, skew);
}
