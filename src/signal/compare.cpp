#include "signal/compare.h"

#include <algorithm>
#include <cmath>

#include "signal/timing.h"

namespace {

// As compare_timings; an entry for which same(i) holds matches whatever its
// length. The expected marks are taken as longer, and its spaces as much
// shorter, than they were sent by the receiver's skew (none by default), at
// whichever end of its spread the entry misses more.
template <class Same>
TimingDeviation compare_entries(std::span<const std::uint32_t> expected, std::span<const std::uint32_t> actual,
                                TimingTolerance tolerance, Same&& same, PressSkew skew = {}) {
  TimingDeviation result{timing_mark_count(expected), timing_mark_count(actual), -1, 0, 0, false};
  const std::size_t common = std::min(expected.size(), actual.size());
  double worst_share = -1;
  bool every_entry_matches = true;
  const int ends = skew.spread_us > 0 ? 2 : 1;
  const bool each_entry = skew.at_entry.size() >= common;
  for (std::size_t i = 0; i < common; ++i) {
    const double told = each_entry ? skew.at_entry[i] : skew.skew_us;
    for (int end = 0; end < ends; ++end) {
      const double skew_at = told + (ends == 1 ? 0 : end == 0 ? -skew.spread_us : skew.spread_us);
      const double want = std::max(1.0, static_cast<double>(expected[i]) + (i % 2 == 0 ? -skew_at : skew_at));
      const double miss = same(i) ? 0 : std::fabs(static_cast<double>(actual[i]) - want);
      const double allowed = std::max(tolerance.fraction * want, tolerance.slack_us);
      const double share = allowed > 0 ? miss / allowed : (miss > 0 ? INFINITY : 0);
      if (share > 1) every_entry_matches = false;
      if (share > worst_share) {
        worst_share = share;
        result.worst_index = static_cast<std::int32_t>(i);
        result.worst_us = miss;
        result.worst_percent = want > 0 ? 100.0 * miss / want : 0;
      }
    }
  }
  result.within = every_entry_matches && result.expected_marks == result.actual_marks &&
                  expected.size() == actual.size();
  return result;
}

}  // namespace

TimingDeviation compare_timings(std::span<const std::uint32_t> expected, std::span<const std::uint32_t> actual,
                                TimingTolerance tolerance) {
  return compare_entries(expected, actual, tolerance, [](std::size_t) { return false; });
}

std::span<const std::uint32_t> without_final_gap(std::span<const std::uint32_t> durations_us) {
  if (!durations_us.empty() && durations_us.size() % 2 == 0) return durations_us.first(durations_us.size() - 1);
  return durations_us;
}

TimingDeviation compare_with_press(std::span<const std::uint32_t> press, std::span<const std::uint32_t> played,
                                   bool whole, TimingTolerance tolerance, PressPauses pauses, PressSkew skew) {
  press = without_final_gap(press);
  const auto any_length = [](std::size_t) { return false; };
  if (whole) return compare_entries(press, without_final_gap(played), tolerance, any_length, skew);
  // The pause after the last copy played still has to match where the press
  // goes on after it: a frame parted too early plays its pause in the middle.
  const std::size_t common = std::min(press.size(), played.size());
  return compare_entries(press.first(common), played.first(common), tolerance, [&](std::size_t i) {
    return i % 2 == 1 && pauses.copy_pause_us > 0 && played[i] >= pauses.copy_pause_us &&
           press[i] >= pauses.least_pause_us;
  }, skew);
}
