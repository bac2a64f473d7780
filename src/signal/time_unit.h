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
  // ... but by no more than this (0: no such bound), or longest_miss_share of
  // itself where that is more: protocols that tell values apart by steps of a
  // fraction of a long space need the bound, and a lead many times the bit
  // long must still be allowed to miss in proportion.
  double longest_miss_us = 0;
  double longest_miss_share = 0;
};

// The tolerances tried in turn, tightest first: a coarser unit is accepted
// only where no finer one keeps a frame short enough.
inline constexpr double kTimeUnitTolerances[] = {0.05, 0.10, 0.15};

// And at every tolerance no duration may miss its multiple by more than this:
// XMP tells its nibbles apart by steps of 136 us on spaces of up to 2.8 ms.
inline constexpr double kTimeUnitLongestMissUs = 50;
// ... unless 2 % of it is more: 56 us on XMP's 2.8 ms, and 180 us on a 9 ms
// lead, where no unit of whole samples that fits 625, 375 and 1625 us bits
// misses by 50 us or less.
inline constexpr double kTimeUnitLongestMissShare = 0.02;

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
