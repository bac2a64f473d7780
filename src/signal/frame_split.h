// Where a recording parts into frames: a space at least as long as the pause
// ends the frame before it (the pause belongs to that frame) and the next
// mark begins another. What counts as a pause is the caller's: a fixed gap for
// files and the protocol engine, one measured from the capture for the
// analysis. Lengths are in the caller's unit (microseconds, samples).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The first pause at index from or after it, among count entries that
// alternate, the spaces at indices of parity space_parity; count when there is
// none. length_of(i) is the length of entry i.
template <class LengthOf, class Pause>
std::size_t next_pause(LengthOf&& length_of, std::size_t count, std::size_t from, Pause pause,
                       std::size_t space_parity = 1) {
  for (std::size_t i = from % 2 == space_parity % 2 ? from : from + 1; i < count; i += 2)
    if (length_of(i) >= pause) return i;
  return count;
}

// The same over timings in microseconds, a mark first.
inline std::size_t next_pause(std::span<const std::uint32_t> durations_us, std::size_t from, std::uint32_t pause_us) {
  return next_pause([durations_us](std::size_t i) { return durations_us[i]; }, durations_us.size(), from, pause_us);
}

// The end of the frame that begins at begin: just after its pause, or the end
// of the timings for a last frame without one.
inline std::size_t frame_end(std::span<const std::uint32_t> durations_us, std::size_t begin, std::uint32_t pause_us) {
  const std::size_t pause = next_pause(durations_us, begin, pause_us);
  return pause < durations_us.size() ? pause + 1 : pause;
}
