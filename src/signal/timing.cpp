#include "signal/timing.h"

#include <algorithm>

void timing_fix_capacity(TimingSequence& sequence, std::uint32_t capacity) {
  sequence.durations_us.clear();
  sequence.durations_us.reserve(capacity);
  sequence.limit = capacity;
}

TimingSequence fixed_timings(std::uint32_t capacity) {
  TimingSequence sequence;
  timing_fix_capacity(sequence, capacity);
  return sequence;
}

bool timing_append(TimingSequence& sequence, bool mark, std::uint32_t duration_us) {
  if (duration_us == 0) return true;
  std::vector<std::uint32_t>& entries = sequence.durations_us;
  if (entries.empty() && !mark) return true;
  if (!entries.empty() && timing_is_mark(sequence.count() - 1) == mark) {
    std::uint32_t& last = entries.back();
    last = duration_us > UINT32_MAX - last ? UINT32_MAX : last + duration_us;
    return true;
  }
  if (entries.size() >= sequence.limit) return false;
  entries.push_back(duration_us);
  return true;
}

std::uint64_t timing_total_us(const TimingSequence& sequence) {
  std::uint64_t total = 0;
  for (const std::uint32_t duration : sequence.durations_us) total += duration;
  return total;
}

std::uint32_t timing_mark_count(std::span<const std::uint32_t> durations_us) {
  return static_cast<std::uint32_t>((durations_us.size() + 1) / 2);
}

bool timing_equal(const TimingSequence& a, const TimingSequence& b) { return a.durations_us == b.durations_us; }
