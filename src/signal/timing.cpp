#include "signal/timing.h"

#include <algorithm>

bool timing_append(TimingSequence& sequence, bool mark, std::uint32_t duration_us) {
  if (duration_us == 0) return true;
  if (sequence.count == 0 && !mark) return true;
  if (sequence.count > 0 && timing_is_mark(sequence.count - 1) == mark) {
    std::uint32_t& last = sequence.durations_us[sequence.count - 1];
    last = duration_us > UINT32_MAX - last ? UINT32_MAX : last + duration_us;
    return true;
  }
  if (sequence.count >= kMaxTimings) return false;
  sequence.durations_us[sequence.count++] = duration_us;
  return true;
}

std::uint64_t timing_total_us(const TimingSequence& sequence) {
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < sequence.count && i < kMaxTimings; ++i) total += sequence.durations_us[i];
  return total;
}

std::uint32_t timing_mark_count(std::span<const std::uint32_t> durations_us) {
  return static_cast<std::uint32_t>((durations_us.size() + 1) / 2);
}

bool timing_equal(const TimingSequence& a, const TimingSequence& b) {
  const auto x = timing_entries(a);
  const auto y = timing_entries(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}
