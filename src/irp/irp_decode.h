// Recognising a protocol in marks and spaces.
//
// Each protocol is compiled once into a decoding plan: its intro, repeat and
// ending cut into frames (a frame ends at an extent or at the gap that closes
// a part), each frame a list of elements: symbols (a bitspec's entries as
// pieces of mark and space, or one constant duration), names assigned, and
// the gap that ends it. A frame is matched against timings by a search over
// which entry each symbol is and where merged runs split, which fixes every
// bit; the bits that send a parameter directly give its value, and the frame
// is then sent again from those values and must come out bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "irp/irp_eval.h"
#include "irp/irp_model.h"
#include "irp/irp_render.h"
#include "irp/irp_walk.h"

namespace irp {

// Decoding tolerances: a duration may miss by 30 % of itself, never by less than 100 us.
inline constexpr double kDurationTolerance = 0.30;
inline constexpr double kDurationSlackUs = 100;
// A space this long always ends a frame, whatever the frame's own gap: a
// learned code is played with a 25 ms pause after it.
inline constexpr double kFrameGapFloorUs = 20000;

// What a protocol's row may say about decoding it, overriding the defaults above.
struct DecodeHints {
  double relative_tolerance = kDurationTolerance;
  double absolute_tolerance_us = kDurationSlackUs;
  double minimum_leadout_us = 0;  // the shortest gap that may end a frame
};

inline constexpr int kMaxFrameSymbols = 256;
inline constexpr int kMaxFrameFields = 64;
inline constexpr int kMaxDecodedParameters = 16;

struct SymbolShape {
  int first_piece;
  int piece_count;
};

// The shapes one symbol may take: a bitspec's entries (bits > 0), or a
// constant duration (bits 0, one shape).
struct SymbolSet {
  int bits;
  int first_shape;
  int shape_count;
  int bitspec;    // -1 for a constant
  int enclosing;  // the scope its entries are sent in
};

enum class ElementKind : std::uint8_t { Symbol, Assign, FinalGap };

struct Element {
  ElementKind kind;
  int set = -1;        // Symbol
  int first_bit = -1;  // Symbol with bits: its bits in the plan's bit list
  int variable = -1;   // Assign
  int expression = -1;
  bool extent = false;  // FinalGap: an extent up to us from the frame's start, else a space of us
  double us = 0;
  bool may_start_with_mark = false;  // Symbol: some shape begins with a mark ...
  bool may_start_with_space = false;  // ... or with a space (FinalGap: always)
};

// A sent bitfield; variable is the parameter it sends directly (-1 when it
// sends anything else), its bits offset.. of that parameter; or, with an
// addend, the whole of the parameter plus the addend, such as "(D-1):3".
struct FieldUse {
  int node;
  int width;
  int variable;
  int offset;
  bool complement;
  bool reversed;
  std::int64_t addend = 0;
};

struct PlanBit {
  int field;
  int index;  // bit of the field's sent value
};

struct PlanFrame {
  Mode section;
  int first_element, end_element;
  int first_field, end_field;
  double longest_inner_space_us;  // the longest space that can occur inside the frame
  // How many marks the frame has, fewest and most: where no two symbols' marks
  // can run together, a frame with another number is not this frame.
  int fewest_marks, most_marks;
  bool marks_may_merge;
  // The shortest first mark that the frame's first symbol may begin with; -1 when it begins with a space.
  double shortest_first_mark_us;
  // The gap that ends the frame is no longer than spaces inside it: only its place tells it.
  bool short_gap;
  // The frame ends in an extent, whose gap may be as short as a long frame leaves it.
  bool extent_end;
  // The longest the frame's first mark may measure; -1 when marks of its symbols may run on without end.
  double longest_first_mark_us;
  // Frames of equal signature (of any protocol) match timings alike, symbol
  // for symbol: many rows share one frame, such as NEC's.
  std::uint64_t signature;
  std::uint64_t layout;  // ... and of equal layout, which bit of which field each symbol sends, alike field for field
  // Every field sends a parameter's bits as they are, and nothing is assigned:
  // the bits taken are the frame sent again, so it needs no check by evaluation.
  bool all_direct;
};

struct DecodePlan {
  bool msb = false;
  DecodeHints hints;
  std::vector<Piece> pieces;
  std::vector<SymbolShape> shapes;
  std::vector<SymbolSet> sets;
  std::vector<FieldUse> fields;
  std::vector<PlanBit> bits;
  std::vector<Element> elements;
  std::vector<PlanFrame> frames;  // the intro's, then the repeat's, then the ending's
  int intro_frames = 0;
  int repeat_frames = 0;
  int ending_frames = 0;
};

Result<DecodePlan> build_decode_plan(const Protocol& protocol, const Sections& sections,
                                     const DecodeHints& hints = {});

// The run of frames of one protocol that explains the timings from start on
// best: the most frames, started at the intro's first frame or at any repeat
// frame. Parameters hold every parameter's value. Not reentrant: the search
// works in static storage (callers hold one lock).
struct RunResult {
  int frames;
  std::size_t end;        // the entry after the last frame's gap
  bool starts_in_repeat;  // the first frame is one the protocol repeats
  int repeat_frames;      // frames of the repeat among them
  double miss;            // how far its durations miss the protocol's, as a share of what they may miss (root mean square)
  Values values;
};

bool decode_run(const Protocol& protocol, const DecodePlan& plan, std::span<const std::uint32_t> durations_us,
                std::size_t start, RunResult& result);

// The timings handed to decode_run are new: what it remembers of matching
// frames to the last ones is forgotten. Called before trying the protocols on timings.
void forget_matches();

}  // namespace irp
