// Comparing two timing sequences entry by entry within a tolerance: the
// self-check of a learned code, and the judge of the tests.
#pragma once

#include <cstdint>
#include <span>

// An entry matches when it misses by at most this fraction of the expected
// duration or by slack_us, whichever is more.
struct TimingTolerance {
  double fraction;
  double slack_us;
};

// What a receiver forgives: a quarter of each duration, and never less than 100 us.
inline constexpr TimingTolerance kReceiverTolerance{0.25, 100.0};

struct TimingDeviation {
  std::uint32_t expected_marks;
  std::uint32_t actual_marks;
  std::int32_t worst_index;  // the entry nearest to failing (or failing most); -1 when none was compared
  double worst_us;           // how far it misses
  double worst_percent;      // ... in percent of its expected duration
  bool within;               // the marks agree in number and every entry matches
};

// Compares the entries the two have in common and counts their marks. The
// worst entry is the one whose miss is largest against what it is allowed.
TimingDeviation compare_timings(std::span<const std::uint32_t> expected, std::span<const std::uint32_t> actual,
                                TimingTolerance tolerance);

// What the play command sends for a button, compared with the press the
// remote sent as it was captured, from its first mark. A press learned whole
// must be played whole: every mark and space, the same number of marks. A
// held button's press may last longer or shorter than the copies played, so
// only the entries both have are compared: the pause after the last copy
// too, where the press goes on after it. There a pause between copies (at
// least copy_pause_us) matches any pause between the remote's frames (at
// least least_pause_us) whatever their lengths, as a receiver takes both as
// the end of a frame; {0, 0} compares them as any other space. A receiver's
// skew (see receiver_skew.h) is taken off the press's marks and put on its
// spaces first.
struct PressPauses {
  std::uint32_t copy_pause_us;
  std::uint32_t least_pause_us;
};
// The skew as told (at_entry: each entry's, where given for every entry
// compared; else skew_us), give or take the spread that the remote's own
// timing leaves open: an entry matches only where it does at every skew
// within it.
struct PressSkew {
  double skew_us = 0;
  double spread_us = 0;
  std::span<const float> at_entry = {};
};
TimingDeviation compare_with_press(std::span<const std::uint32_t> press, std::span<const std::uint32_t> played,
                                   bool whole, TimingTolerance tolerance, PressPauses pauses = {0, 0},
                                   PressSkew skew = {});

// The entries without a final space: a frame without the gap that follows it.
std::span<const std::uint32_t> without_final_gap(std::span<const std::uint32_t> durations_us);
