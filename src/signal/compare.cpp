#include "signal/compare.h"

#include <algorithm>
#include <cmath>

#include "signal/timing.h"

namespace {

// As compare_timings; an entry for which same(i) holds matches whatever its
// length. The expected marks are taken as skew_us longer, and its spaces as
// much shorter, than they were sent (a receiver's skew, 0 for none).
template <class Same>
TimingDeviation compare_entries(std::span<const std::uint32_t> expected, std::span<const std::uint32_t> actual,
                                TimingTolerance tolerance, Same&& same, double skew_us = 0) {
  TimingDeviation result{timing_mark_count(expected), timing_mark_count(actual), -1, 0, 0, false};
  const std::size_t common = std::min(expected.size(), actual.size());
  double worst_share = -1;
  bool every_entry_matches = true;
  for (std::size_t i = 0; i < common; ++i) {
    const double want = std::max(1.0, static_cast<double>(expected[i]) + (i % 2 == 0 ? -skew_us : skew_us));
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
                                   bool whole, TimingTolerance tolerance, PressPauses pauses, double skew_us) {
  press = without_final_gap(press);
  const auto any_length = [](std::size_t) { return false; };
  if (whole) return compare_entries(press, without_final_gap(played), tolerance, any_length, skew_us);
  // The pause after the last copy played still has to match where the press
  // goes on after it: a frame parted too early plays its pause in the middle.
  const std::size_t common = std::min(press.size(), played.size());
  return compare_entries(press.first(common), played.first(common), tolerance, [&](std::size_t i) {
    return i % 2 == 1 && pauses.copy_pause_us > 0 && played[i] >= pauses.copy_pause_us &&
           press[i] >= pauses.least_pause_us;
  }, skew_us);
}
