// A timing sequence: what an infrared remote sends, as alternating mark and
// space durations in microseconds (mark, space, mark, ...), the first a mark.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The fixed room of the capture paths (a LIRC device's reception, the
// simulated remote, the analysis's self-check), and what load_mode2 takes by
// default (a press to play into the simulated receiver): a long recorded
// press, as a held NEC button sends about 70 entries a second after its first frame.
inline constexpr std::uint32_t kMaxTimings = 4096;

// The most entries any sequence holds: its count is 32 bits.
inline constexpr std::uint32_t kMostTimings = UINT32_MAX;

// The entries grow as they are appended, up to limit. A sequence given fixed
// room (timing_fix_capacity) holds its storage from then on, so that the paths
// that must not allocate append to it freely.
struct TimingSequence {
  std::vector<std::uint32_t> durations_us;
  std::uint32_t limit = kMostTimings;

  std::uint32_t count() const { return static_cast<std::uint32_t>(durations_us.size()); }
  void clear() { durations_us.clear(); }
};

// Empties the sequence and gives it room for capacity entries, taken now
// (once: a sequence that already has the room allocates nothing); appending
// beyond it is refused.
void timing_fix_capacity(TimingSequence& sequence, std::uint32_t capacity);

// An empty sequence with fixed room for capacity entries.
TimingSequence fixed_timings(std::uint32_t capacity);

// Entry index i is a mark when i is even.
inline bool timing_is_mark(std::uint32_t index) { return index % 2 == 0; }

// The entries that are in use.
inline std::span<const std::uint32_t> timing_entries(const TimingSequence& sequence) { return sequence.durations_us; }

// Appends a mark or a space, merging it into the last entry when that is of
// the same kind; a space before the first mark and zero durations are dropped.
// False (sequence unchanged) when a new entry would go beyond the limit.
bool timing_append(TimingSequence& sequence, bool mark, std::uint32_t duration_us);

// The sum of all entries, in microseconds.
std::uint64_t timing_total_us(const TimingSequence& sequence);

// The number of marks among the entries.
std::uint32_t timing_mark_count(std::span<const std::uint32_t> durations_us);

// The same entries in the same order.
bool timing_equal(const TimingSequence& a, const TimingSequence& b);
