#include "signal/envelope.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint8_t kEnvelopeLight = 0;
constexpr std::uint8_t kEnvelopeDark = 128;
constexpr double kMicrosPerSecond = 1e6;

std::uint32_t to_micros(std::size_t samples, double samples_per_second) {
  const double us = std::round(static_cast<double>(samples) * kMicrosPerSecond / samples_per_second);
  return us >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(us);
}

}  // namespace

bool envelope_to_timings(std::span<const std::uint8_t> samples, double samples_per_second, TimingSequence& out) {
  out.clear();
  if (!(samples_per_second > 0)) return true;
  bool complete = true;
  std::size_t run_start = 0;
  for (std::size_t i = 1; i <= samples.size(); ++i) {
    const bool light = samples[i - 1] == kEnvelopeLight;
    const bool run_ends = i == samples.size() || (samples[i] == kEnvelopeLight) != light;
    if (!run_ends) continue;
    // The open dark run at the end has no known length.
    if ((i < samples.size() || light) && !timing_append(out, light, to_micros(i - run_start, samples_per_second)))
      complete = false;
    run_start = i;
  }
  return complete;
}

std::size_t render_envelope(std::span<const std::uint32_t> durations_us, double samples_per_second,
                            std::span<std::uint8_t> samples, std::size_t first) {
  if (first >= samples.size() || !(samples_per_second > 0)) return first < samples.size() ? first : samples.size();
  const double samples_per_us = samples_per_second / kMicrosPerSecond;
  double elapsed_us = 0;
  std::size_t position = first;
  for (std::size_t i = 0; i < durations_us.size() && position < samples.size(); ++i) {
    elapsed_us += durations_us[i];
    const double end = static_cast<double>(first) + std::round(elapsed_us * samples_per_us);
    const std::size_t stop = end >= static_cast<double>(samples.size()) ? samples.size() : static_cast<std::size_t>(end);
    if (stop > position) {
      std::memset(samples.data() + position, timing_is_mark(static_cast<std::uint32_t>(i)) ? kEnvelopeLight : kEnvelopeDark,
                  stop - position);
      position = stop;
    }
  }
  return position;
}
