// A demodulating receiver module holds its marks on past their end: it
// delivers every mark longer and every space shorter than the remote sent
// them, by about the same amount (50 to 100 us, more at the start of a
// press). The analysis learns the frame as sent, and the self-check compares
// the code with the press as sent, where that skew can be told from the
// remote's own timing.
#pragma once

#include <cstdint>
#include <span>

struct ReceiverSkew {
  // Half the difference of the typical mark and the shortest kind of space,
  // where the marks are the longer (0 where they are not); where that tells
  // no skew, the middle of the skews that do, if any.
  double skew;
  // Whether it is the receiver's rather than the remote's own: with it taken
  // off the marks and put on the spaces, nearly every mark and space lasts a
  // whole number of the typical mark, or of the shortest mark for a remote
  // whose spaces are two units or more or whose marks differ, and without it
  // they do not (remotes whose spaces are shorter than their marks, 625 / 375
  // / 1625 us, keep a share of their spaces off any unit).
  bool the_receivers;
  // The margin either side of the skew told that the self-check holds a code
  // to: a remote's own marks and short spaces may differ where the whole
  // units allow it (a 580 us mark with 500 us spaces tells a skew 40 us too
  // large). 0 where none is told.
  double spread;
  // The unit the timings last whole numbers of with the skew taken off; 0
  // where none is told.
  double unit;
};

// Of marks and spaces in turn, a mark first, in any one unit (samples or
// microseconds); long pauses among them do no harm. scratch is the room to
// sort in: up to scratch.size() durations are looked at. Allocates nothing.
ReceiverSkew estimate_receiver_skew(std::span<const double> durations, std::span<std::uint32_t> scratch);
ReceiverSkew estimate_receiver_skew(std::span<const std::uint32_t> durations, std::span<std::uint32_t> scratch);

// The skew at each entry of durations (out, as many as durations, where
// there is room): the receiver's gain settles over the first frames of a
// press, so that its marks begin longer still. Each mark's skew is the
// told skew and the median of what its nearest marks carry beyond whole
// units of the unit; a space has the skew of the mark before it. Where none
// was told, 0 throughout. Allocates nothing.
void skew_at_entries(std::span<const std::uint32_t> durations, const ReceiverSkew& told, std::span<float> out);
