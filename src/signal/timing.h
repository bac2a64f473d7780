// A timing sequence: what an infrared remote sends, as alternating mark and
// space durations in microseconds (mark, space, mark, ...), the first a mark.
#pragma once

#include <cstdint>
#include <span>

// Room for a long recorded press: a held NEC button sends about 70 entries a
// second after its first frame.
inline constexpr std::uint32_t kMaxTimings = 4096;

struct TimingSequence {
  std::uint32_t durations_us[kMaxTimings];
  std::uint32_t count;
};

// Entry index i is a mark when i is even.
inline bool timing_is_mark(std::uint32_t index) { return index % 2 == 0; }

// The entries that are in use.
inline std::span<const std::uint32_t> timing_entries(const TimingSequence& sequence) {
  return {sequence.durations_us, sequence.count < kMaxTimings ? sequence.count : kMaxTimings};
}

// Appends a mark or a space, merging it into the last entry when that is of
// the same kind; a space before the first mark and zero durations are dropped.
// False (sequence unchanged) when a new entry does not fit.
bool timing_append(TimingSequence& sequence, bool mark, std::uint32_t duration_us);

// The sum of all entries, in microseconds.
std::uint64_t timing_total_us(const TimingSequence& sequence);

// The number of marks among the entries.
std::uint32_t timing_mark_count(std::span<const std::uint32_t> durations_us);

// The same entries in the same order.
bool timing_equal(const TimingSequence& a, const TimingSequence& b);
