#include "capture/adaptive_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "capture/analysis_report.h"
#include "capture/analysis_steps.h"
#include "capture/bit_slicing.h"
#include "capture/edge_scan.h"
#include "capture/glitch_filter.h"
#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture/learn_result.h"
#include "capture/signal_analysis.h"
#include "model/activity_log.h"
#include "model/button_table.h"
#include "model/dump_file.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "signal/code_layout.h"
#include "signal/compare.h"
#include "signal/frame_split.h"
#include "signal/press.h"
#include "signal/receiver_skew.h"
#include "signal/time_unit.h"
#include "signal/timing.h"
#include "text/dialog_number.h"

namespace {

// Runs of the envelope looked at; a capture of more is noise, and the rest is left out.
constexpr std::uint32_t kMaxRuns = 131072;
constexpr std::int32_t kMaxFrames = kReportedFrameCapacity;
constexpr std::int32_t kMaxGroups = 64;
// A code expands to at most kLongCodeBits, so a frame of more marks and
// spaces (each a bit at least) cannot be one.
constexpr std::uint32_t kMaxFrameRuns = kLongCodeBits;
// A lone flash is no button's frame (the shortest, NEC's repeat, has two marks).
constexpr std::int64_t kLeastFrameMarks = 2;
// Two frames are the same frame sent again when every mark and space of one
// lies within this share (or these samples) of the other's.
constexpr double kSameFrameShare = 0.25;
constexpr double kSameFrameSlackSamples = 3;
// The plain bit clock is kept wherever every duration fits it this well.
constexpr double kPlainClockTolerance = 0.05;
// The finest unit a rate resolves, and the slack of measuring in whole samples.
constexpr double kShortestUnitSamples = 2;
constexpr double kSlackSamples = 1.5;
// Space lengths are counted in bins 2 % wide; bins this many empty bins apart
// (about 10 %) belong to different kinds of space.
constexpr double kSpaceBinRatio = 1.02;
constexpr int kSpaceBins = 720;  // 1.02^720: up to 1.6 million samples
constexpr int kClusterGapBins = 5;
// A kind of space this much longer than the kind below it can be the pause
// between frames (of the protocols in use, RCA's is the least: twice its
// longest space in a frame; the 7.6 ms spaces of RECS80 frames are 1.5 times
// their 5.1 ms ones).
constexpr double kLeastPauseJump = 1.8;
constexpr int kMaxPauseKinds = 4;
constexpr double kMicrosPerSecond = 1e6;
// After carrier removal, runs of up to this many glitches' length are merged too.
constexpr std::int32_t kEnvelopeGlitchRuns = 2;
// Frames are parted at pauses of kLeastFramePauseUs or more of the remote's
// own time: a bit clock that merely fits the durations says nothing of how
// long a pause is.
constexpr std::uint32_t kMaxPresses = 64;
// A bit clock whose median mark lasts at most this many bits is the remote's own.
constexpr double kOwnClockMarkBits = 1.5;
// Flashes this many times shorter than every space are all one unit long.
constexpr double kFlashSpaceOverMark = 40;
// A press learned whole is a remote's when its durations fit a unit no finer
// than this (the shortest in use: unmodulated flashes of 26 us) and it holds
// most of the capture's marks; noise fits only units of a few samples.
constexpr double kShortestPressUnitUs = 20;
// Marks before the first frame, in the same press, that belong to no frame:
// a lead-in the remote sends once, which belongs to the key.
constexpr std::uint32_t kMaxLeadInMarks = 2;
// The longest of an air conditioner's bits (three units of 470 us).
constexpr double kLongestCappedBitUs = 1500;
// A mark of a modulated remote lasts this many periods of its carrier at least.
constexpr double kLeastCarrierPeriodsPerMark = 2;
// A parting that leaves a mark out of every this many frames or more parts
// inside the remote's frames (a lead-in's lone mark, once per press, is fewer).
constexpr std::uint32_t kLeftOutMarksPerFrame = 4;

// The envelope as runs: run i ends with sample run_end[i]; runs alternate.
struct Runs {
  std::uint32_t end[kMaxRuns];
  std::uint32_t count;
  bool first_light;
  bool all;  // every edge of the buffer ends a run (none was left out for want of room)
};

struct Frame {
  std::uint32_t first_run;  // its first mark
  std::uint32_t gap_run;    // the pause after its last mark
  std::int32_t group;
};

struct Group {
  std::int32_t first_frame;
  std::int32_t last_frame;
  std::int32_t members;
};

// One frame's marks and spaces in samples, averaged over a group's members,
// its pause last.
struct Representative {
  double samples[kMaxFrameRuns + 1];
  std::uint32_t count;  // marks and spaces, the pause not counted
};

// The working arrays, file-scope so that neither the worker's small stack nor
// an allocation holds them: every call writes each before it reads it, and
// nothing reads them after the call (what is kept goes into the result and
// the report).
Runs runs;
Frame frames[kMaxFrames];
std::int32_t frame_count;
Group groups[kMaxGroups];
std::int32_t group_count;
Representative key_frame;
Representative repeat_frame;
std::uint32_t fit_durations_us[2 * kMaxFrameRuns];
// The self-check's button as the play command lays it out; the room is taken
// when the program starts, so that the analysis allocates nothing.
// It holds a key of the most marks and spaces a code expands to, twice over.
constexpr std::uint32_t kPlayedCapacity = std::max<std::uint32_t>(kMaxTimings, 2 * (kMaxFrameRuns + 1));
TimingSequence played = fixed_timings(kPlayedCapacity);
// The envelope as timings from its first mark, the dark to the end of the
// capture last: the presses are parted, and the self-check compares, there.
std::uint32_t press_us[kMaxRuns + 1];
std::uint32_t press_us_count;
std::uint32_t press_first_run;  // the run of press_us[0]
// The receiver's skew at each entry of press_us from the key on, for the self-check.
float press_skew[kMaxRuns + 1];
Press presses[kMaxPresses];
// A key of more bits than a code text holds, before it is compacted.
char long_bits[kLongCodeSize];
char long_repeat_bits[kLongCodeSize];
char learned_key[kCodeSize];
char learned_repeat_key[kCodeSize];
char expanded[kCodeTextSize];
char frame_bits[kCodeSize];

std::uint32_t run_length(std::uint32_t i) { return i == 0 ? runs.end[0] + 1 : runs.end[i] - runs.end[i - 1]; }
bool run_is_light(std::uint32_t i) { return runs.first_light != (i % 2 == 1); }
std::uint32_t run_start(std::uint32_t i) { return i == 0 ? 0 : runs.end[i - 1] + 1; }

double samples_to_us(double samples) { return samples * kMicrosPerSecond / samples_per_second; }

// The edges where light begins (a sample not 0, then a 0 one: PulseStart).
std::uint32_t pulse_start_edges[kMaxRuns];

// The buffer's PulseStart edges into pulse_start_edges, and how many, where
// no two of all its edges lie close enough for filter_glitches(longest_glitch)
// to merge the run between them (see has_run_within); else -1, and also
// where they do not fit.
std::int64_t pulse_starts_unless_glitches(std::int32_t longest_glitch) {
  std::uint32_t count = 0;
  std::int64_t last = -1;
  bool glitch = false;
  for_each_edge(AnyChange, [&](std::uint32_t i, std::int32_t) {
    glitch = glitch || (last >= 0 && i - last <= longest_glitch) || count == kMaxRuns;
    last = i;
    if (!glitch && SampleBuffer[i] != 0) pulse_start_edges[count++] = i;
  });
  return glitch ? -1 : static_cast<std::int64_t>(count);
}

void collect_runs() {
  runs.count = 0;
  runs.first_light = false;
  runs.all = true;
  bool first = true;
  for_each_edge(AnyChange, [&](std::uint32_t i, std::int32_t) {
    if (first) runs.first_light = SampleBuffer[i] == kLight;
    first = false;
    if (runs.count < kMaxRuns)
      runs.end[runs.count++] = i;
    else
      runs.all = false;
  });
}

// Whether two edges after the first lie at most longest_glitch pairs apart,
// so that filter_glitches(longest_glitch) would merge the run between them.
bool has_run_within(std::int32_t longest_glitch) {
  if (longest_glitch <= 0) return false;
  for (std::uint32_t i = 1; i < runs.count; ++i)
    if (runs.end[i] - runs.end[i - 1] <= static_cast<std::uint32_t>(longest_glitch)) return true;
  return false;
}

// The median mark, in samples.
double median_mark() {
  static std::uint32_t marks[kMaxRuns];
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < runs.count; ++i)
    if (run_is_light(i)) marks[count++] = run_length(i);
  if (count == 0) return 0;
  std::nth_element(marks, marks + count / 2, marks + count);
  return marks[count / 2];
}

int space_bin(std::uint32_t length) {
  const int bin = static_cast<int>(std::log(static_cast<double>(length)) / std::log(kSpaceBinRatio));
  return std::clamp(bin, 0, kSpaceBins - 1);
}

// The least pause between frames: PauseMin bit times of a bit clock that is
// the remote's own (it fits the marks and spaces of the first frames within
// kPlainClockTolerance, and a typical mark is about one bit), else
// kLeastFramePauseUs of the remote's time: a clock that merely fits every
// duration, many bits to the shortest, or that a receiver's skew bent, says
// nothing of how long a pause is.
double least_pause_samples(std::int32_t pause_min, double bit_samples) {
  const double fixed = kLeastFramePauseUs * samples_per_second / kMicrosPerSecond;
  if (!(bit_samples > 0) || median_mark() > kOwnClockMarkBits * bit_samples) return fixed;
  std::uint32_t count = 0;
  for (std::uint32_t i = 1; i < runs.count && count < 2 * kMaxFrameRuns; ++i)
    if (run_length(i) < fixed) fit_durations_us[count++] = static_cast<std::uint32_t>(std::lround(samples_to_us(run_length(i))));
  const TimeUnitLimits limits{0, kPlainClockTolerance, samples_to_us(kSlackSamples)};
  if (!(check_time_unit(std::span(fit_durations_us, count), samples_to_us(bit_samples), limits).unit_us > 0)) return fixed;
  return std::max(0.0, pause_min * bit_samples);
}

// The pauses that may separate frames, shortest first. Spaces fall into kinds
// of nearly equal length; a pause between frames is a kind that reaches
// kLeastFramePauseUs and is markedly longer than the kind below it (a long
// first frame leaves a shorter pause than the repeats after it, so the
// shortest such kind parts them best; a frame in two halves, as XMP sends,
// has a longer one beyond). Where no kind reaches the least pause, the widest
// marked jump between kinds is the one pause (widest_jump_only), which the
// caller keeps only where the frames it parts repeat; where another marked
// jump lies beyond it, none is: a remote's pause is the longest space of its
// press, and a space markedly longer inside the press (a lead's, before an
// air conditioner's bits) shows that the widest jump lies between its bits.
// Returns how many.
int pause_thresholds(double least_pause, double (&pauses)[kMaxPauseKinds], bool& widest_jump_only) {
  static std::uint32_t shortest[kSpaceBins];
  static std::uint32_t longest[kSpaceBins];
  std::fill(shortest, shortest + kSpaceBins, UINT32_MAX);
  std::fill(longest, longest + kSpaceBins, 0u);
  for (std::uint32_t i = 1; i < runs.count; ++i) {
    if (run_is_light(i)) continue;
    const std::uint32_t length = run_length(i);
    const int bin = space_bin(length);
    shortest[bin] = std::min(shortest[bin], length);
    longest[bin] = std::max(longest[bin], length);
  }
  int count = 0;
  double widest_jump = 0;
  double widest_jump_kind = INFINITY;
  double last_marked_kind = INFINITY;  // the kind after the last marked jump
  double kind_longest = -1;  // the longest space of the kind below, -1 before the first
  int empty_run = kClusterGapBins;
  for (int bin = 0; bin < kSpaceBins; ++bin) {
    if (longest[bin] == 0) {
      ++empty_run;
      continue;
    }
    if (empty_run >= kClusterGapBins && kind_longest > 0) {  // a new kind of space begins here
      const double kind_shortest = shortest[bin];
      const double jump = kind_shortest / kind_longest;
      if (jump >= kLeastPauseJump && kind_shortest >= least_pause && count < kMaxPauseKinds)
        pauses[count++] = kind_shortest;
      if (jump > widest_jump) {
        widest_jump = jump;
        widest_jump_kind = kind_shortest;
      }
      if (jump >= kLeastPauseJump) last_marked_kind = kind_shortest;
    }
    kind_longest = longest[bin];
    empty_run = 0;
  }
  widest_jump_only = count == 0 && widest_jump >= kLeastPauseJump && widest_jump_kind == last_marked_kind;
  if (widest_jump_only) pauses[count++] = widest_jump_kind;
  return count;
}

// Frames begin after a pause and end with the next one. How long the dark
// before the first frame lasts says nothing of the remote's pauses: any dark
// of kLeastFramePauseUs or more before it opens a frame.
void find_frames(double pause, double least_pause) {
  frame_count = 0;
  const std::uint32_t first_space = runs.first_light ? 1 : 0;
  const auto length_of = [](std::size_t i) { return run_length(static_cast<std::uint32_t>(i)); };
  const auto next = [&](std::uint32_t from) {
    return static_cast<std::uint32_t>(next_pause(length_of, runs.count, from, pause, first_space));
  };
  // The first mark of the frame being read.
  std::int64_t open = first_space == 0 && runs.count > 1 && run_length(0) >= std::min(pause, least_pause) ? 1 : -1;
  for (std::uint32_t i = next(0); i < runs.count; i = next(i + 1)) {
    // The pause ends the open frame, if any; a frame needs a mark after its pause to be whole.
    const bool whole = open >= 0 && i + 1 < runs.count;
    if (whole && (i - open + 1) / 2 >= kLeastFrameMarks && frame_count < kMaxFrames) {
      frames[frame_count++] = {static_cast<std::uint32_t>(open), i, -1};
    }
    open = i + 1 < runs.count ? static_cast<std::int64_t>(i + 1) : -1;
  }
}

// The marks between the first frame and the last that lie in no frame: the
// pieces a pause too short for the remote parts off (a lone mark before the
// next pause). A lead-in before the frames and a frame the end of the
// capture cut are not between them.
std::uint32_t marks_outside_frames() {
  if (frame_count == 0) return 0;
  std::uint32_t marks = 0;
  for (std::uint32_t i = frames[0].first_run; i < frames[frame_count - 1].gap_run; ++i) marks += run_is_light(i) ? 1 : 0;
  std::uint32_t framed = 0;
  for (std::int32_t f = 0; f < frame_count; ++f) framed += (frames[f].gap_run - frames[f].first_run + 1) / 2;
  return marks > framed ? marks - framed : 0;
}

bool same_frame(const Frame& a, const Frame& b) {
  const std::uint32_t length = a.gap_run - a.first_run;
  if (b.gap_run - b.first_run != length) return false;
  for (std::uint32_t k = 0; k < length; ++k) {
    const double x = run_length(a.first_run + k);
    const double y = run_length(b.first_run + k);
    if (std::fabs(x - y) > std::max(kSameFrameShare * std::max(x, y), kSameFrameSlackSamples)) return false;
  }
  return true;
}

void group_frames() {
  group_count = 0;
  for (std::int32_t f = 0; f < frame_count; ++f) {
    std::int32_t group = -1;
    for (std::int32_t g = 0; g < group_count && group < 0; ++g)
      if (same_frame(frames[groups[g].first_frame], frames[f])) group = g;
    if (group < 0) {
      if (group_count == kMaxGroups) continue;  // too many kinds of frame: noise, left out
      group = group_count++;
      groups[group] = {f, f, 0};
    }
    frames[f].group = group;
    groups[group].last_frame = f;
    ++groups[group].members;
  }
}

// The two groups with the most members, -1 where there is none; the earlier
// group first among equals.
void two_largest_groups(std::int32_t& first, std::int32_t& second) {
  first = -1;
  second = -1;
  for (std::int32_t g = 0; g < group_count; ++g) {
    if (first < 0 || groups[g].members > groups[first].members) {
      second = first;
      first = g;
    } else if (second < 0 || groups[g].members > groups[second].members) {
      second = g;
    }
  }
}

// Two kinds of frame, sent in turns and never twice in a row, make up
// nearly all frames (a stray frame of noise aside).
bool frames_take_turns() {
  if (group_count < 2 || frame_count < 4) return false;
  std::int32_t first = -1;
  std::int32_t second = -1;
  two_largest_groups(first, second);
  if (groups[second].members < 2 || 5 * (groups[first].members + groups[second].members) < 4 * frame_count)
    return false;
  for (std::int32_t f = 1; f < frame_count; ++f)
    if (frames[f].group == frames[f - 1].group && (frames[f].group == first || frames[f].group == second))
      return false;
  return true;
}

// The frames repeat: one frame, or two taking turns, make up most of them.
bool frames_repeat() {
  std::int32_t first = -1;
  std::int32_t second = -1;
  two_largest_groups(first, second);
  if (first < 0 || groups[first].members < kReliableKeyCount) return false;
  const std::int32_t most = groups[first].members + (second >= 0 && frames_take_turns() ? groups[second].members : 0);
  return 5 * most >= 4 * frame_count;
}

// The group with the most members; the earliest of equals.
std::int32_t largest_group() {
  std::int32_t best = -1;
  for (std::int32_t g = 0; g < group_count; ++g)
    if (best < 0 || groups[g].members > groups[best].members) best = g;
  return best;
}

// Another group of at least three frames, all sent before or all after the
// largest one's: two buttons were pressed one after the other. Frames that
// take turns (as some protocols send them) are one button.
std::int32_t second_button(std::int32_t best) {
  for (std::int32_t g = 0; g < group_count; ++g) {
    if (g == best || groups[g].members < kReliableKeyCount) continue;
    if (groups[g].last_frame < groups[best].first_frame || groups[g].first_frame > groups[best].last_frame)
      return g;
  }
  return -1;
}

// Samples from a frame's first mark to the end of its last.
double frame_extent(const Frame& frame) {
  return static_cast<double>(runs.end[frame.gap_run - 1]) - run_start(frame.first_run) + 1;
}

void average_group(std::int32_t group, Representative& out) {
  const Frame& first = frames[groups[group].first_frame];
  out.count = std::min(first.gap_run - first.first_run, kMaxFrameRuns);
  std::fill(out.samples, out.samples + out.count + 1, 0.0);
  double members = 0;
  for (std::int32_t f = 0; f < frame_count; ++f) {
    if (frames[f].group != group) continue;
    for (std::uint32_t k = 0; k <= out.count; ++k) {
      const std::uint32_t run = k == out.count ? frames[f].gap_run : frames[f].first_run + k;
      out.samples[k] += run_length(run);
    }
    members += 1;
  }
  for (std::uint32_t k = 0; k <= out.count; ++k) out.samples[k] /= members;
}

// The marks and spaces that the unit must fit, in microseconds: the key's
// and the repeat key's, without their pauses.
std::uint32_t gather_fit_durations(bool with_repeat) {
  std::uint32_t count = 0;
  for (const Representative* frame : {&key_frame, &repeat_frame}) {
    if (frame == &repeat_frame && !with_repeat) break;
    for (std::uint32_t k = 0; k < frame->count; ++k)
      fit_durations_us[count++] = static_cast<std::uint32_t>(std::lround(samples_to_us(frame->samples[k])));
  }
  return count;
}

// How runs become characters: as the plain bit slicer counts them, each run
// of length L is (samples / 2 + L - run_offset) / samples characters, at
// least one. The plain clock's period is a run value, one less than the bit's
// samples, so it slices with an offset of 1; a learned unit of whole samples
// with none.
struct Slicing {
  std::int32_t samples;
  std::int32_t run_offset;
};

std::size_t units_of(double length, Slicing slicing) {
  const double units = std::floor((slicing.samples / 2 + length - slicing.run_offset) / slicing.samples);
  return units < 1 ? 1 : static_cast<std::size_t>(units);
}

std::uint64_t frame_characters(const Representative& frame, Slicing slicing) {
  std::uint64_t characters = 0;
  for (std::uint32_t k = 0; k < frame.count; ++k) characters += units_of(frame.samples[k], slicing);
  return characters;
}

struct LearnedUnit {
  Slicing slicing;
  double bit_samples;        // the samples a bit lasts
  double clock;              // DataClock: bits per second
  std::uint64_t characters;  // of the longer of key and repeat key, without the pause
};

// Whether the frames at a unit make codes: bits within a code text, or
// (long) within kLongCodeBits whose compact form fits the text.
bool fits_code(const LearnedUnit& unit, bool long_codes, bool with_repeat);

// Flashes far shorter than every space between them (unmodulated flashes of
// a few tens of microseconds, 8 ms or more apart) are all one unit long, the
// typical flash, and the spaces whole numbers of it: no finer unit tells more
// of a flash whose length a receiver does not keep anyway.
LearnedUnit flash_unit(bool with_repeat) {
  // The marks of both frames: each has at most half its runs, rounded up.
  static std::uint32_t mark_samples[kMaxFrameRuns + 1];
  double longest_mark = 0;
  double shortest_space = INFINITY;
  std::uint32_t marks = 0;
  for (const Representative* frame : {&key_frame, &repeat_frame}) {
    if (frame == &repeat_frame && !with_repeat) break;
    for (std::uint32_t k = 0; k < frame->count; ++k) {
      if (k % 2 == 0) {
        longest_mark = std::max(longest_mark, frame->samples[k]);
        mark_samples[marks++] = static_cast<std::uint32_t>(frame->samples[k]);
      } else {
        shortest_space = std::min(shortest_space, frame->samples[k]);
      }
    }
  }
  if (marks < kLeastFrameMarks || !(shortest_space >= kFlashSpaceOverMark * longest_mark)) return {{0, 0}, 0, 0, 0};
  std::nth_element(mark_samples, mark_samples + marks / 2, mark_samples + marks);
  const double samples = std::max<double>(kShortestUnitSamples, mark_samples[marks / 2]);
  const Slicing slicing{static_cast<std::int32_t>(samples), 0};
  const std::uint64_t key = frame_characters(key_frame, slicing);
  const std::uint64_t characters = with_repeat ? std::max(key, frame_characters(repeat_frame, slicing)) : key;
  return {slicing, samples, samples_per_second / samples, characters};
}

LearnedUnit learn_fitted_unit(std::span<const std::uint32_t> durations, std::span<const std::uint32_t> distinct,
                              double longest_capped_us, bool long_codes, bool with_repeat);

// The durations each once, in order: what a check of a given unit tells of
// them does not depend on how often or in what order they come.
std::uint32_t distinct_durations_us[2 * kMaxFrameRuns];
std::span<const std::uint32_t> distinct_of(std::span<const std::uint32_t> durations) {
  std::copy(durations.begin(), durations.end(), distinct_durations_us);
  std::sort(distinct_durations_us, distinct_durations_us + durations.size());
  const std::uint32_t* const end = std::unique(distinct_durations_us, distinct_durations_us + durations.size());
  return {distinct_durations_us, static_cast<std::size_t>(end - distinct_durations_us)};
}

// The plain bit clock where it fits the frames; else the largest unit that
// fits them at the tightest tolerance that keeps them within a code, and
// failing that (long_codes) the tightest whose compact form fits. A unit of
// whole samples plays at its exact length.
LearnedUnit learn_unit(bool with_repeat, bool plain_clock_found, double plain_clock, std::int32_t plain_samples,
                       bool long_codes) {
  const std::uint32_t count = gather_fit_durations(with_repeat);
  const std::span<const std::uint32_t> durations(fit_durations_us, count);
  const double slack_us = samples_to_us(kSlackSamples);
  auto longest_frame = [&](Slicing slicing) {
    const std::uint64_t key = frame_characters(key_frame, slicing);
    return with_repeat ? std::max(key, frame_characters(repeat_frame, slicing)) : key;
  };
  if (plain_clock_found && plain_samples > 0) {
    // The plain clock's period is its mean run value, one sample short of the bit.
    const double bit = samples_per_second / plain_clock + 1;
    const Slicing slicing{plain_samples, 1};
    const TimeUnitLimits limits{0, kPlainClockTolerance, slack_us, kTimeUnitLongestMissUs, kTimeUnitLongestCappedUs};
    if (check_time_unit(durations, samples_to_us(bit), limits).unit_us > 0 && longest_frame(slicing) < kCodeSize - 1)
      return {slicing, bit, plain_clock, longest_frame(slicing)};
  }
  if (const LearnedUnit flash = flash_unit(with_repeat); flash.slicing.samples > 0 && fits_code(flash, long_codes, with_repeat))
    return flash;
  // Where no unit that misses no duration up to kTimeUnitLongestCappedUs by
  // more than kTimeUnitLongestMissUs makes a code, one that misses only the
  // bits' by no more may (an air conditioner's 1.7 ms lead space that no unit
  // of its bits fits within 50 us leaves a unit of a third of a bit, whose
  // press fits no code).
  LearnedUnit finest{{0, 0}, 0, 0, 0};
  const std::span<const std::uint32_t> distinct = distinct_of(durations);
  for (const double longest_capped_us : {kTimeUnitLongestCappedUs, kLongestCappedBitUs}) {
    const LearnedUnit unit = learn_fitted_unit(durations, distinct, longest_capped_us, long_codes, with_repeat);
    if (unit.slicing.samples > 0 && (unit.characters < kCodeSize - 1 || fits_code(unit, long_codes, with_repeat)))
      return unit;
    if (finest.slicing.samples == 0) finest = unit;
  }
  return finest;  // characters tell whether it fits
}

// The largest unit of whole samples that fits the durations at the tightest
// tolerance that keeps the frames within a code, failing that (long_codes)
// the tightest whose compact form fits, else the tightest that fits at all.
// distinct: the same durations each once, for checking a unit.
LearnedUnit learn_fitted_unit(std::span<const std::uint32_t> durations, std::span<const std::uint32_t> distinct,
                              double longest_capped_us, bool long_codes, bool with_repeat) {
  const double slack_us = samples_to_us(kSlackSamples);
  auto longest_frame = [&](Slicing slicing) {
    const std::uint64_t key = frame_characters(key_frame, slicing);
    return with_repeat ? std::max(key, frame_characters(repeat_frame, slicing)) : key;
  };
  LearnedUnit units[std::size(kTimeUnitTolerances)] = {};
  LearnedUnit finest{{0, 0}, 0, 0, 0};
  std::size_t unit_count = 0;
  for (const double tolerance : kTimeUnitTolerances) {
    const TimeUnit fit = fit_time_unit(durations, {samples_to_us(kShortestUnitSamples), tolerance, slack_us,
                                                   kTimeUnitLongestMissUs, longest_capped_us});
    if (!(fit.unit_us > 0)) continue;
    const double exact = fit.unit_us * samples_per_second / kMicrosPerSecond;
    // Of the two whole numbers of samples around it, the one that misses least.
    double best_samples = 0;
    double best_worst = INFINITY;
    for (const double whole : {std::floor(exact), std::ceil(exact)}) {
      // A cell longer than the buffer is no clock (and past what an int holds at absurd rates).
      if (whole < kShortestUnitSamples || whole > kSampleCapacity) continue;
      const TimeUnit check = check_time_unit(distinct, samples_to_us(whole), {0, 1.0, 0});
      if (check.unit_us > 0 && check.worst_fraction < best_worst) {
        best_worst = check.worst_fraction;
        best_samples = whole;
      }
    }
    if (best_samples == 0) continue;
    const Slicing slicing{static_cast<std::int32_t>(best_samples), 0};
    const LearnedUnit unit{slicing, best_samples, samples_per_second / best_samples, longest_frame(slicing)};
    if (unit.characters < kCodeSize - 1) return unit;
    if (finest.slicing.samples == 0) finest = unit;
    units[unit_count++] = unit;
  }
  if (long_codes)
    for (std::size_t u = 0; u < unit_count; ++u)
      if (fits_code(units[u], true, with_repeat)) return units[u];
  return finest;  // characters tell whether it fits
}

// Runs as characters into bits (capacity bytes), cut to what they hold; run(k)
// gives run k's length and whether it is a mark.
template <class Run>
void runs_to_bits(std::uint32_t count, Run&& run, Slicing slicing, char* bits, std::size_t capacity = kCodeSize) {
  std::size_t length = 0;
  for (std::uint32_t k = 0; k < count && length < capacity - 1; ++k) {
    const auto [samples, mark] = run(k);
    const std::size_t units = std::min(units_of(samples, slicing), capacity - 1 - length);
    std::memset(bits + length, mark ? '1' : '0', units);
    length += units;
  }
  bits[length] = '\0';
}

// The frame's bits, its pause as the final zeros.
void frame_to_bits(const Representative& frame, Slicing slicing, char* bits, std::size_t capacity = kCodeSize) {
  runs_to_bits(frame.count + 1, [&](std::uint32_t k) { return std::pair{frame.samples[k], k % 2 == 0}; }, slicing,
               bits, capacity);
}

// The characters of a frame's code: its bits where they fit a code text,
// else their compact form; -1 when that does not fit either. bits
// (kLongCodeSize bytes) keeps the plain bits where the form is compact.
std::int32_t frame_code(const Representative& frame, Slicing slicing, char* bits, char* code) {
  frame_to_bits(frame, slicing, bits, kLongCodeSize);
  const std::size_t length = std::strlen(bits);
  if (frame_characters(frame, slicing) + 1 > kLongCodeBits) return -1;
  if (length < kCodeSize) {
    std::memcpy(code, bits, length + 1);
    return static_cast<std::int32_t>(length);
  }
  static char work[kLongCodeSize];
  std::memcpy(work, bits, length + 1);
  return compact_long_code(work, code);
}

// Compacting a long code is the costliest step of learning a long press, so
// the codes fits_code made last are kept (in learned_key, learned_repeat_key
// and the long bits) until another unit or other frames are tried.
struct CodesMade {
  bool valid;
  Slicing slicing;
  bool with_repeat;
  bool fits;
};
CodesMade codes_made;

// The key and repeat frames changed: the codes made of them are no longer theirs.
void frames_changed() { codes_made.valid = false; }

bool fits_code(const LearnedUnit& unit, bool long_codes, bool with_repeat) {
  if (unit.slicing.samples <= 0) return false;
  if (unit.characters < kCodeSize - 1) return true;
  if (!long_codes) return false;
  if (codes_made.valid && codes_made.slicing.samples == unit.slicing.samples &&
      codes_made.slicing.run_offset == unit.slicing.run_offset && codes_made.with_repeat == with_repeat)
    return codes_made.fits;
  const bool fits = frame_code(key_frame, unit.slicing, long_bits, learned_key) >= 0 &&
                    (!with_repeat || frame_code(repeat_frame, unit.slicing, long_repeat_bits, learned_repeat_key) >= 0);
  codes_made = {true, unit.slicing, with_repeat, fits};
  return fits;
}

// The same for one captured frame, for the dumps.
void captured_frame_to_bits(const Frame& frame, Slicing slicing, char* bits) {
  runs_to_bits(
      frame.gap_run - frame.first_run + 1,
      [&](std::uint32_t k) {
        const std::uint32_t run = frame.first_run + k;
        return std::pair{static_cast<double>(run_length(run)), run_is_light(run)};
      },
      slicing, bits);
}

// The bit stream and packet dumps, written from the frames at the learned
// unit: every frame once in the stream, one frame a line in the packet list.
void write_frame_dumps(Slicing slicing) {
  std::size_t length = 0;
  DumpFile list = create_dump("ir_data.last_key.txt");
  for (std::int32_t f = 0; f < frame_count; ++f) {
    captured_frame_to_bits(frames[f], slicing, frame_bits);
    const std::size_t bits = std::strlen(frame_bits);
    append_dump(list, frame_bits, bits);
    append_dump(list, "\n", 1);
    const std::size_t room = kBitstreamSize - 1 - length;
    std::memcpy(Bitstream + length, frame_bits, std::min(bits, room));
    length += std::min(bits, room);
  }
  close_dump(list);
  Bitstream[length] = '\0';
  write_dump("ir_data.bitstream.txt", Bitstream, length);
  if (length >= 2) write_dump("z_111b", Bitstream, length);
}

void report_frames(std::int32_t key_group, std::int32_t repeat_group, double unit_samples, AnalysisReport& report) {
  report.frame_count = frame_count;
  for (std::int32_t f = 0; f < frame_count; ++f) {
    const Frame& frame = frames[f];
    report.frames[f] = {run_start(frame.first_run), runs.end[frame.gap_run - 1] + 1, runs.end[frame.gap_run] + 1,
                        frame.group};
  }
  report.key_frame = key_group >= 0 ? groups[key_group].first_frame : -1;
  report.repeat_frame = repeat_group >= 0 ? groups[repeat_group].first_frame : -1;
  report.samples_per_bit = unit_samples;
}

// Why no key came out of the frames, in words a user can act on: marks that
// fall into no frame are noise; a few whole frames, a press too short.
void explain_no_key(std::int32_t best) {
  std::uint32_t marks = 0;
  for (std::uint32_t i = 0; i < runs.count; ++i) marks += run_is_light(i) ? 1 : 0;
  std::uint32_t framed = 0;
  for (std::int32_t f = 0; f < frame_count; ++f) framed += (frames[f].gap_run - frames[f].first_run + 1) / 2;
  if (2 * framed < marks || (frame_count >= kReliableKeyCount && (best < 0 || groups[best].members < 2))) {
    log_append("adaptive: no frame repeats: the capture holds noise or interference, not a button\r\n",
               kLogLineSize - 1);
  } else if (frame_count < kReliableKeyCount) {
    log_format("adaptive: only %d whole frames were received; hold the button down longer\r\n", frame_count);
  } else {
    log_append("adaptive: the frames differ from each other; hold the remote steady and closer, and try again\r\n",
               kLogLineSize - 1);
  }
}

// The DataClock the play command will read: the field's "%0.2f" text as a number.
std::int32_t played_clock(double clock) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.2f", clock);
  const std::uint32_t number = parse_dialog_number(text);
  return number > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(number);
}

const char* entry_kind(std::int32_t index) { return index % 2 == 0 ? "mark" : "space"; }

// The envelope's runs from its first mark on, in microseconds, with the
// dark (or light) after the last edge to the end of the capture last.
void collect_press_timings() {
  press_first_run = runs.first_light ? 0 : 1;
  press_us_count = 0;
  if (runs.count <= press_first_run) return;
  for (std::uint32_t i = press_first_run; i < runs.count; ++i)
    press_us[press_us_count++] = static_cast<std::uint32_t>(std::lround(samples_to_us(run_length(i))));
  const std::uint32_t tail = kSampleCapacity - 1 - runs.end[runs.count - 1];
  if (tail > 0) press_us[press_us_count++] = static_cast<std::uint32_t>(std::lround(samples_to_us(tail)));
}

std::uint32_t press_marks(const Press& press) { return (press.end - press.first + 1) / 2; }

// The presses that hold a button's signal: a lone flash between silences is noise.
std::uint32_t part_capture_into_presses() {
  collect_press_timings();
  const PressParting parting = part_presses(std::span(press_us, press_us_count), presses);
  std::uint32_t kept = 0;
  for (std::uint32_t p = 0; p < parting.count; ++p)
    if (press_marks(presses[p]) >= kLeastFrameMarks) presses[kept++] = presses[p];
  return kept;
}

// The press that holds run, or -1.
std::int32_t press_of_run(std::uint32_t run, std::uint32_t press_count) {
  for (std::uint32_t p = 0; p < press_count; ++p)
    if (run >= presses[p].first + press_first_run && run < presses[p].end + press_first_run)
      return static_cast<std::int32_t>(p);
  return -1;
}

bool same_press(const Press& a, const Press& b) {
  if (a.end - a.first != b.end - b.first) return false;
  for (std::uint32_t k = 0; k < a.end - a.first; ++k) {
    const double x = press_us[a.first + k];
    const double y = press_us[b.first + k];
    if (std::fabs(x - y) > std::max(kSameFrameShare * std::max(x, y), samples_to_us(kSameFrameSlackSamples)))
      return false;
  }
  return true;
}

// The press as the key: every mark and space from its first mark to its
// last, its pause a single character. A press of more than a code can hold
// is cut there (and refused).
void press_to_frame(const Press& press, Representative& out) {
  // A press cut off by the end of the capture may reach past the last run
  // collected: what lies there is another capture's.
  const std::uint32_t start = press.first + press_first_run;
  const std::uint32_t collected = start < runs.count ? runs.count - start : 0;
  out.count = std::min({press.end - press.first, kMaxFrameRuns, collected});
  for (std::uint32_t k = 0; k < out.count; ++k) out.samples[k] = run_length(press.first + press_first_run + k);
  out.samples[out.count] = 0;
}

// A lead-in the remote sends once, before its first frame and in the same
// press: the marks and spaces from the press's first mark up to the frame,
// where there are a few. Returns its first run, or the frame's own first run.
std::uint32_t lead_in_start(const Frame& first, std::uint32_t press_count) {
  const std::int32_t press = press_of_run(first.first_run, press_count);
  if (press < 0) return first.first_run;
  const std::uint32_t start = presses[press].first + press_first_run;
  if (start >= first.first_run || (first.first_run - start) / 2 > kMaxLeadInMarks) return first.first_run;
  return start;
}

// Where the first frame is another frame after a lead-in joined to it (its
// space too short to part them), the lead-in's length in runs; else 0.
std::uint32_t joined_lead_in(const Frame& first, const Frame& frame) {
  const std::uint32_t length = frame.gap_run - frame.first_run;
  const std::uint32_t whole = first.gap_run - first.first_run;
  if (whole <= length || (whole - length) % 2 != 0 || (whole - length) / 2 > kMaxLeadInMarks) return 0;
  const std::uint32_t lead = whole - length;
  for (std::uint32_t k = 0; k < length; ++k) {
    const double x = run_length(first.first_run + lead + k);
    const double y = run_length(frame.first_run + k);
    if (std::fabs(x - y) > std::max(kSameFrameShare * std::max(x, y), kSameFrameSlackSamples)) return 0;
  }
  return lead;
}

// The receiver's skew in the frame's marks and spaces, in samples.
ReceiverSkew frame_skew(const Representative& frame) {
  return estimate_receiver_skew(std::span<const double>(frame.samples, frame.count), fit_durations_us);
}

void remove_skew(Representative& frame, double skew) {
  frames_changed();
  for (std::uint32_t k = 0; k <= frame.count; ++k)
    frame.samples[k] = k % 2 == 0 && k < frame.count ? std::max(1.0, frame.samples[k] - skew) : frame.samples[k] + skew;
}

// The key as the lead-in's runs followed by the frame.
void prepend_lead_in(std::uint32_t start, std::uint32_t frame_run, Representative& frame) {
  const std::uint32_t lead = frame_run - start;
  const std::uint32_t count = std::min(frame.count + lead, kMaxFrameRuns);
  std::memmove(frame.samples + lead, frame.samples, (count - lead + 1) * sizeof frame.samples[0]);
  for (std::uint32_t k = 0; k < lead; ++k) frame.samples[k] = run_length(start + k);
  frame.count = count;
}

// Lays the learned button out as the play command will send it and compares
// it, mark by mark, with the press as captured from the key's first mark
// (after carrier removal and the glitch filter, not as the analysis parted
// it): a press learned whole must come back whole, a held button's copies as
// far as the remote went on sending.
void self_check(const char* key_bits, const char* repeat_bits, std::int32_t copies, std::int32_t data_clock,
                std::uint32_t key_run, const Press& press, bool whole, bool demodulated, AnalysisReport& report) {
  const std::uint32_t from = key_run - press_first_run;
  const std::span<const std::uint32_t> captured(press_us + from, press.end - from);
  // A demodulating receiver's skew, learned away where it was told, is taken off the press too.
  const ReceiverSkew skew =
      demodulated ? estimate_receiver_skew(captured, fit_durations_us) : ReceiverSkew{0, false, 0, 0};
  const std::span<float> skew_at(press_skew, captured.size());
  skew_at_entries(captured, skew, skew_at);
  const TimingDeviation deviation =
      check_button(key_bits, repeat_bits, copies, data_clock, samples_per_second, captured, whole, played,
                   skew.the_receivers ? PressSkew{skew.skew, skew.spread, skew_at} : PressSkew{});
  if (skew.the_receivers)
    log_format("self-check: the receiver's marks %0.0f us longer and spaces as much shorter, taken off the capture\r\n",
               skew.skew);
  report.self_checked = true;
  report.self_check = deviation;
  report.self_check_failed = !deviation.within;
  if (deviation.expected_marks != deviation.actual_marks) {
    log_format("self-check: the code plays %u marks where the capture has %u\r\n", deviation.actual_marks,
               deviation.expected_marks);
  } else {
    log_format("self-check: worst deviation %0.0f us (%0.1f %%) at %s %d of %u\r\n", deviation.worst_us,
               deviation.worst_percent, entry_kind(deviation.worst_index), deviation.worst_index / 2 + 1,
               deviation.expected_marks);
  }
  if (!deviation.within)
    log_append("WARNING: this button will probably not work. Hold the remote closer to the receiver, "
               "hold the button down longer, and try again.\r\n",
               kLogLineSize - 1);
}

// The press that holds the key's first mark; where none does (it began with
// the capture), the capture from there on.
Press key_press_or_rest(std::uint32_t key_run, std::uint32_t press_count) {
  const std::int32_t press = press_of_run(key_run, press_count);
  if (press >= 0) return presses[press];
  const std::uint32_t end = press_us_count - (press_us_count % 2 == 0 ? 1 : 0);
  return {std::min(key_run - press_first_run, end), end, true};
}

// How many copies of a held button the self-check lays out: the frames the
// press holds from the key on, as far as the room for timings goes.
std::int32_t copies_to_check(std::uint32_t key_run, const Press& press) {
  std::int32_t copies = 0;
  for (std::int32_t f = 0; f < frame_count; ++f)
    if (frames[f].first_run >= key_run && frames[f].gap_run <= press.end + press_first_run) ++copies;
  const std::uint32_t per_copy = std::max<std::uint32_t>(key_frame.count + 1, 2);
  return std::clamp<std::int32_t>(copies, 1, static_cast<std::int32_t>(kPlayedCapacity / per_copy));
}

}  // namespace

void analyse_capture_adaptively(const AnalysisInputs& inputs, LearnResult& out, AnalysisReport& report) {
  const Settings& options = inputs.settings;
  frames_changed();
  const std::int32_t rate = whole_samples_per_second();
  const std::int32_t longest_glitch = longest_glitch_run(rate, options.FillerFreqMax);
  // Where no two edges of the capture lie close enough for the glitch filter
  // to merge, it is spared its pass over the buffer, and the carrier is
  // estimated from the edges found instead of another.
  if (const std::int64_t pulse_starts = pulse_starts_unless_glitches(longest_glitch); pulse_starts >= 0) {
    estimate_within_rates_of_edges(std::span(pulse_start_edges, static_cast<std::size_t>(pulse_starts)), rate,
                                   options.FillerFreqMax, options.FillerFreqMin);
  } else {
    filter_glitches(longest_glitch);
    estimate_within_rates(PulseStart, rate, options.FillerFreqMax, options.FillerFreqMin);
  }
  const double measured_filler = log_carrier_estimate(options);
  if (options.NoFill) {
    samples_per_period = kNoFillCarrierPeriod;
  } else if (!(measured_frequency > 0)) {
    samples_per_period = 0;  // no carrier: the marks are steady light, nothing to join
  }
  remove_carrier();
  // Two misread samples in a row are rare but not gone: a lone pulse of them
  // in a space, or a gap of them in a steady mark. No mark or space of a
  // remote is that short. The filter merges runs only where two edges lie that
  // close, so where the runs show none it is spared its pass over the buffer.
  collect_runs();
  if (!runs.all || has_run_within(kEnvelopeGlitchRuns * longest_glitch)) {
    filter_glitches(kEnvelopeGlitchRuns * longest_glitch);
    collect_runs();
  }

  // The plain bit clock, from the runs' edges where they are all of them (a
  // pass over the buffer fewer).
  if (!runs.all || options.BaudMax == 0 || options.BaudMin == 0)
    estimate_within_rates(AnyChange, rate, options.BaudMax, options.BaudMin);
  else
    estimate_clock_of_edges(std::span(runs.end, runs.count), rate / options.BaudMax, rate / options.BaudMin);
  const bool plain_clock_found = measured_frequency >= 1.0f;
  const double plain_clock = measured_frequency;
  const std::int32_t plain_samples = samples_per_period;

  // Flashes shorter than a few periods of the carrier (unmodulated ones, on a
  // receiver that reports no carrier) carry none: they play unmodulated.
  const double filler =
      measured_filler > 0 && samples_to_us(median_mark()) < kLeastCarrierPeriodsPerMark * kMicrosPerSecond / measured_filler
          ? 0
          : measured_filler;
  // The shortest pause whose frames do not merely take turns in two kinds:
  // halves of one frame would, where a longer pause parts whole frames.
  double pauses[kMaxPauseKinds];
  // The bit time: the plain clock's, or where none was found a first guess, the median mark.
  const double least_pause =
      least_pause_samples(options.PauseMin, plain_clock_found ? samples_per_second / plain_clock + 1 : median_mark());
  bool widest_jump_only = false;
  const int pause_kinds = pause_thresholds(least_pause, pauses, widest_jump_only);
  const auto part_frames = [&](int kind) {
    find_frames(pause_kinds > 0 ? pauses[kind] : INFINITY, least_pause);
    group_frames();
  };
  part_frames(0);
  for (int kind = 0; kind + 1 < pause_kinds;) {
    if (frames_take_turns()) {
      part_frames(++kind);
      continue;
    }
    // A kind of space that parts a mark or more off every frame (flashes
    // whose longest space is twice their shorter ones) is no pause of the
    // remote's where a longer one parts frames that hold those marks.
    const std::uint32_t left_out = marks_outside_frames();
    if (left_out == 0 || frame_count == 0 || kLeftOutMarksPerFrame * left_out < static_cast<std::uint32_t>(frame_count))
      break;
    part_frames(kind + 1);
    if (marks_outside_frames() < left_out && frames_repeat()) {
      ++kind;
      continue;
    }
    part_frames(kind);
    break;
  }
  // Parted at a jump between kinds of space that no pause reaches, the parts
  // of a press that does not repeat (an air conditioner's bits) are no
  // frames; nor are parts that leave many marks out (a lone one bit between
  // two long spaces of a frame's bits).
  if (widest_jump_only && (!frames_repeat() || kLeftOutMarksPerFrame * marks_outside_frames() >= static_cast<std::uint32_t>(frame_count))) {
    frame_count = 0;
    group_count = 0;
  }
  const std::int32_t best = largest_group();
  const std::uint32_t press_count = part_capture_into_presses();
  // A button whose frames do not repeat is learned from its press, whole: an
  // air conditioner's sends its state once, a single press of any other sends a frame.
  const bool whole_press = (best < 0 || groups[best].members < kReliableKeyCount) && press_count > 0;
  if (best < 0 && !whole_press && !plain_clock_found) {
    log_append("No data found!\r\n", kLogLineSize - 1);
    return;
  }

  // The key and repeat key, as the plain key selection chooses them; a
  // lead-in sent once before the frames belongs to the key.
  bool disproportional = false;
  std::int32_t key_group = best;
  std::int32_t repeat_group = -1;
  std::uint32_t key_run = 0;  // the key's first mark
  if (whole_press) {
    key_group = -1;
    key_run = presses[0].first + press_first_run;
    press_to_frame(presses[0], key_frame);
  } else if (best >= 0) {
    if (frame_count >= 2 && frame_extent(frames[0]) > 1.5 * frame_extent(frames[1])) {
      disproportional = true;
      key_group = frames[0].group;
      repeat_group = best;
    }
    average_group(key_group, key_frame);
    key_run = frames[groups[key_group].first_frame].first_run;
    const std::uint32_t joined = frames[0].group != best ? joined_lead_in(frames[0], frames[groups[best].first_frame]) : 0;
    if (repeat_group < 0 && joined > 0) {
      disproportional = true;
      key_group = frames[0].group;
      repeat_group = best;
      average_group(best, key_frame);
      repeat_frame = key_frame;
      prepend_lead_in(frames[0].first_run, frames[0].first_run + joined, key_frame);
      key_run = frames[0].first_run;
    } else if (repeat_group < 0 && groups[best].first_frame == 0) {
      const std::uint32_t lead_in = lead_in_start(frames[0], press_count);
      if (lead_in < frames[0].first_run) {
        disproportional = true;
        repeat_group = best;
        average_group(best, repeat_frame);
        prepend_lead_in(lead_in, frames[0].first_run, key_frame);
        key_run = lead_in;
      }
    } else if (repeat_group >= 0) {
      average_group(repeat_group, repeat_frame);
    }
  }
  LearnedUnit unit{{plain_clock_found ? plain_samples : 0, 1},
                   plain_clock_found ? samples_per_second / plain_clock + 1 : 0, plain_clock, 0};
  bool unit_fits = false;
  if (key_group >= 0 || whole_press) {
    // A demodulating receiver module holds its marks on: where the remote's
    // marks and shortest spaces are alike, the frame is learned as sent.
    if (options.NoFill) {
      if (const ReceiverSkew skew = frame_skew(key_frame); skew.the_receivers) {
        remove_skew(key_frame, skew.skew);
        if (repeat_group >= 0) remove_skew(repeat_frame, skew.skew);
      }
    }
    LearnedUnit learned = learn_unit(repeat_group >= 0, plain_clock_found, plain_clock, plain_samples, true);
    // A receiver that holds its marks on makes every mark longer and every
    // space shorter than sent; where no unit makes a code of the frame as
    // received, one may of the frame as sent.
    if (!fits_code(learned, true, repeat_group >= 0)) {
      const double skew = frame_skew(key_frame).skew;
      if (skew > 0) {
        static Representative received_key;
        static Representative received_repeat;
        received_key = key_frame;
        received_repeat = repeat_frame;
        remove_skew(key_frame, skew);
        if (repeat_group >= 0) remove_skew(repeat_frame, skew);
        const LearnedUnit sent = learn_unit(repeat_group >= 0, false, 0, 0, true);
        if (fits_code(sent, true, repeat_group >= 0)) {
          learned = sent;
        } else {
          key_frame = received_key;
          frames_changed();
          repeat_frame = received_repeat;
        }
      }
    }
    unit_fits = learned.slicing.samples > 0;
    if (unit_fits) unit = learned;
  }
  if (unit.slicing.samples <= 0) {
    log_append("No data found!\r\n", kLogLineSize - 1);
    return;
  }
  for (const std::int32_t group : {key_group, repeat_group}) {
    if (group < 0) continue;
    const Frame& frame = frames[groups[group].first_frame];
    if (frame.gap_run - frame.first_run <= kMaxFrameRuns) continue;
    log_format("adaptive: the frame of %u marks and spaces is more than a code holds (%u); press the button "
               "briefly, and try again\r\n",
               frame.gap_run - frame.first_run, static_cast<unsigned>(kMaxFrameRuns));
    return;
  }
  log_format("main data clock=%0.2f baud (~%d samples)\r\n", unit.clock, unit.slicing.samples);
  report_frames(key_group, repeat_group, unit.bit_samples, report);

  const std::int32_t equal = best >= 0 ? groups[best].members : 0;
  log_format("got %d keys, from those %d are equal\r\n", frame_count, equal);
  write_frame_dumps(unit.slicing);
  if (whole_press) {
    std::uint32_t marks = 0;
    for (std::uint32_t i = 0; i < runs.count; ++i) marks += run_is_light(i) ? 1 : 0;
    if (samples_to_us(unit.bit_samples) < kShortestPressUnitUs || 2 * press_marks(presses[0]) < marks) {
      log_append("adaptive: no frame repeats: the capture holds noise or interference, not a button\r\n",
                 kLogLineSize - 1);
      return;
    }
    if (presses[0].cut_off) {
      log_append("adaptive: the press was cut off by the end of the capture; start the capture, then press the "
                 "button once, and try again\r\n",
                 kLogLineSize - 1);
      return;
    }
    for (std::uint32_t p = 1; p < press_count; ++p) {
      if (presses[p].cut_off || same_press(presses[0], presses[p])) continue;
      log_format("adaptive: two different presses in one capture, at %0.2f s and %0.2f s; press only the button "
                 "to learn, once, and try again\r\n",
                 samples_to_us(run_start(presses[0].first + press_first_run)) / kMicrosPerSecond,
                 samples_to_us(run_start(presses[p].first + press_first_run)) / kMicrosPerSecond);
      return;
    }
    if (presses[0].end - presses[0].first > kMaxFrameRuns) {
      log_format("adaptive: the press of %u marks and spaces is more than a code holds (%u); press the button "
                 "once, briefly, and try again\r\n",
                 presses[0].end - presses[0].first, static_cast<unsigned>(kMaxFrameRuns));
      return;
    }
  } else {
    if (equal < kReliableKeyCount) {
      log_append("sorry, no reliadble keys read\r\n", kLogLineSize - 1);
      explain_no_key(best);
      return;
    }
    if (const std::int32_t other = second_button(best); other >= 0) {
      log_format(
          "adaptive: two different signals in one capture (%d and %d frames); press one button at a time\r\n",
          groups[std::min(best, other)].members, groups[std::max(best, other)].members);
      return;
    }
  }
  if (!unit_fits) {
    log_append("adaptive: no time unit fits the frame's marks and spaces\r\n", kLogLineSize - 1);
    return;
  }
  if (!fits_code(unit, true, repeat_group >= 0)) {
    log_format("adaptive: the frame of %u marks and spaces (%0.1f ms) needs %llu characters even at %0.1f us a "
               "character; a code holds %u\r\n",
               key_frame.count, samples_to_us(static_cast<double>(runs.end[key_run + key_frame.count - 1]) -
                                              run_start(key_run) + 1) / 1000.0,
               static_cast<unsigned long long>(unit.characters), samples_to_us(unit.bit_samples),
               static_cast<unsigned>(kCodeSize - 1));
    return;
  }
  if (whole_press)
    log_append("the button sends its press once: learned whole, it plays once per Play (packet count 1) unless "
               "the packet count is set again\r\n",
               kLogLineSize - 1);
  else
    log_append(disproportional ? "disproportional repeat packet found\r\n" : "normal repeat packet found\r\n",
               kLogLineSize - 1);

  // Codes of plain bits are expanded with the window's prefix and suffix as
  // the plain analysis does; a compact code is kept as it is.
  // The code fits (checked above): where it is long, fits_code left its
  // compact form in learned_key and its bits in long_bits.
  const bool with_repeat = repeat_group >= 0;
  const bool long_key = frame_characters(key_frame, unit.slicing) >= kCodeSize - 1;
  if (!long_key) {
    frame_to_bits(key_frame, unit.slicing, learned_key);
    expand_key(learned_key, inputs.affixes, expanded);
    std::memcpy(learned_key, expanded, kCodeSize);
  }
  const bool long_repeat = with_repeat && frame_characters(repeat_frame, unit.slicing) >= kCodeSize - 1;
  if (!with_repeat) {
    learned_repeat_key[0] = '\0';
  } else {
    if (!long_repeat) {
      frame_to_bits(repeat_frame, unit.slicing, learned_repeat_key);
      expand_key(learned_repeat_key, inputs.affixes, expanded);
      std::memcpy(learned_repeat_key, expanded, kCodeSize);
    }
  }
  log_learned_key(filler, unit.clock, learned_key, learned_repeat_key);
  keep_learned_key(filler, unit.clock, learned_key, learned_repeat_key, out);
  out.single_press = whole_press;
  report.key_learned = true;
  const Press press = whole_press ? presses[0] : key_press_or_rest(key_run, press_count);
  const std::int32_t copies = whole_press ? 1 : copies_to_check(key_run, press);
  self_check(long_key ? long_bits : learned_key, long_repeat ? long_repeat_bits : learned_repeat_key, copies,
             played_clock(unit.clock), key_run, press, whole_press, options.NoFill != 0, report);
}
