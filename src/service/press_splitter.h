// A live stream of marks and spaces parted into presses at silences, in a
// buffer of fixed capacity however long the stream runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A silence this long ends a press: longer than any space inside a frame of
// the protocol table, shorter than the gap between two frames of a held NEC
// button (about 40 ms after the first), so each frame is seen as it ends.
inline constexpr std::uint32_t kPressSilenceUs = 30000;
// Entries a press may hold; a longer burst without a silence is parted here
// and the rest continues as the next press (an air conditioner's frame has a
// few hundred).
inline constexpr std::size_t kMaxPressEntries = 2048;

// One press: its marks and spaces, the first a mark, ending with the silence
// that ended it (clipped to kPressSilenceUs; a press cut at the capacity
// ends on its mark); times in microseconds since the
// stream began. The span stays valid until the splitter is next called.
struct Press {
  std::span<const std::uint32_t> durations_us;
  std::uint64_t start_us;
  std::uint64_t end_us;  // the end of its last mark
  bool cut;              // parted at the capacity, not at a silence
};

class PressSplitter {
 public:
  // One entry of the stream; true with press set when it completes one. A
  // space before the first mark only moves the clock, zero entries are
  // ignored, and entries of the same kind in a row are joined.
  bool add(bool mark, std::uint32_t duration_us, Press& press);

  // The line has been dark for silent_us since the last entry given (a
  // receiver that reports a space only when the next mark comes); true with
  // press set when that silence ends the press being received.
  bool idle(std::uint32_t silent_us, Press& press);

  // A press has begun and not yet ended.
  bool receiving() const { return count_ > 0 && !pending_; }

  // Microseconds since the stream began, up to the end of the last entry.
  std::uint64_t now_us() const { return clock_us_; }

 private:
  bool finish(std::uint32_t silence_us, bool cut, Press& press);

  std::uint32_t durations_[kMaxPressEntries];
  std::size_t count_ = 0;
  std::uint64_t clock_us_ = 0;
  std::uint64_t start_us_ = 0;
  bool pending_ = false;  // the last press was handed out: its entries go at the next call
};
