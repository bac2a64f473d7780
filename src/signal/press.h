// A capture parted into presses: a press is what a remote sends while a
// button is down, from its first mark to its last, with every pause inside
// it. Presses are told apart by silences far longer than any pause between
// the frames or parts of one press (an air conditioner's state in two or
// three parts 10 to 40 ms apart, a held TV button's frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The least pause between the frames of a press, in the remote's own time:
// longer than the longest space inside any frame in use (the 4.5 ms of a
// 9 ms lead) and shorter than the least pause between frames (the 7 ms after
// a long Sony frame).
inline constexpr double kLeastFramePauseUs = 6000;

// A silence parts presses when it lasts this long and this many times the
// longest pause shorter than that.
inline constexpr std::uint32_t kLeastSilenceUs = 60000;
inline constexpr double kSilenceOverPause = 3.0;

struct Press {
  std::uint32_t first;  // index of its first mark
  std::uint32_t end;    // one past its last mark
  bool cut_off;         // the timings end inside it: the remote may still have been sending
};

struct PressParting {
  std::uint32_t count;       // presses found, at most the room given
  std::uint32_t silence_us;  // the least space that parted them
  bool more;                 // further presses did not fit the room
};

// Parts timings (mark first, alternating; a final space is the dark up to
// the end of the capture) into presses. The last press is cut off unless a
// silence follows it. Allocates nothing.
PressParting part_presses(std::span<const std::uint32_t> durations_us, std::span<Press> out);
