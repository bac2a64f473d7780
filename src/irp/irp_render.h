// Rendering a section of a protocol into timings, with the names' values given.
#pragma once

#include "base/result.h"
#include "irp/irp_walk.h"
#include "signal/timing.h"

namespace irp {

// The most entries a rendered section holds: far more than any press a remote
// sends, so that a text that asks for more is refused before it takes the memory.
inline constexpr std::uint32_t kMaxRenderedTimings = 65536;

// The marks and spaces of a section in microseconds, at most kMaxRenderedTimings: durations merged where
// a mark follows a mark or a space a space, each edge rounded to the nearest
// microsecond from the start, extents filled up from the start of their
// frame. values holds the names' values before the section and after it, so
// that what the intro assigns holds in the repeat.
Status render_section(const Protocol& protocol, const Section& section, Mode mode, Values& values,
                      TimingSequence& out);

// One bitspec entry as marks and spaces, sent in the scope of enclosing_bitspec
// (-1: none) into pieces (room for kMaxEntryPieces); pieces alternate and merge
// like rendered timings, a leading space kept. The number of pieces written.
struct Piece {
  bool mark;
  double us;
  double inverse_allowed_miss = 0;  // decoding plans only: 1 / what the piece may miss alone
};
inline constexpr int kMaxEntryPieces = 32;
Result<int> render_entry(const Protocol& protocol, int bitspec, int value, int enclosing_bitspec, Piece* pieces);

}  // namespace irp
