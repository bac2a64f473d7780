// The time unit that fits a set of frames: the largest unit of which every
// mark and space is close to a whole multiple. A code is bits at one unit, so
// this is the DataClock at which learned or imported timings play at their
// own lengths. Shared by the adaptive analysis and every import.
#pragma once

#include <cstdint>
#include <span>

struct TimeUnitLimits {
  double shortest_unit_us;  // what the sample rate can resolve
  double tolerance;         // a duration may miss its multiple by this fraction of itself...
  double slack_us;          // ... or by this many microseconds, whichever is more
  // ... but by no more than this (0: no such bound) where it lasts at most
  // longest_capped_us (0: whatever it lasts): protocols that tell values apart
  // by steps of a fraction of a space need the bound, while a lead or a pause
  // many bits long must still be allowed to miss in proportion.
  double longest_miss_us = 0;
  double longest_capped_us = 0;
};

// The tolerances tried in turn, tightest first: a coarser unit is accepted
// only where no finer one keeps a frame short enough.
inline constexpr double kTimeUnitTolerances[] = {0.05, 0.10, 0.15};

// And at every tolerance no duration may miss its multiple by more than this:
// XMP tells its nibbles apart by steps of 136 us on spaces of up to 2.8 ms.
inline constexpr double kTimeUnitLongestMissUs = 50;
// ... up to XMP's longest space; longer durations are leads and pauses (no unit
// of whole samples that fits 625, 375 and 1625 us bits misses a 9 ms lead by
// 50 us or less, nor one of an air conditioner's bits a 3.5 ms lead).
inline constexpr double kTimeUnitLongestCappedUs = 3000;

struct TimeUnit {
  double unit_us;        // 0: no unit fits
  double worst_fraction; // the largest miss of any duration, as a fraction of it
};

// The largest unit, at least limits.shortest_unit_us, of which every duration
// lies within the tolerance of a whole multiple (at least one). Units are
// taken from the durations themselves, each divided by a whole number, and
// refined to the least-squares fit of the multiples they give. Zero durations
// are ignored. Allocates nothing.
TimeUnit fit_time_unit(std::span<const std::uint32_t> durations_us, const TimeUnitLimits& limits);

// Whether every duration lies within the tolerance of a whole multiple of
// unit_us; worst_fraction as above.
TimeUnit check_time_unit(std::span<const std::uint32_t> durations_us, double unit_us, const TimeUnitLimits& limits);
