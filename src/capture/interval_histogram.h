// The measuring instrument of the analysis: a histogram of the distances
// between successive edges in the SampleBuffer, the dominant distance inside a
// window of plausible periods, and its refinement into a period and a frequency.
//
// Distances are run values: one less than the distance in samples between two
// successive edges (the first edge's run value is its own pair index).
#pragma once

#include <cstdint>
#include <span>

// Which transitions between two consecutive samples count as an edge.
enum EdgeMode : std::int32_t {
  PulseStart = 0,  // dark to light only: a non-zero sample followed by a 0 sample
  AnyChange = 1,   // either direction between 0 and non-zero
};

inline constexpr int kHistogramBins = 2048;

// Bin r counts the edges of the last estimate with run value r.
extern std::int32_t IntervalHistogram[kHistogramBins];
// The largest run value of the last estimate, 2048 and more included.
extern std::int32_t longest_gap;
// The estimate in samples; carries over between estimates and captures when
// nothing qualifies (0 at program start).
extern std::int32_t samples_per_period;
// The estimate in hertz; 0 when nothing qualified.
extern float measured_frequency;

// a is sample i, b is sample i + 1; false for a mode that is neither kind.
bool is_edge(std::uint8_t a, std::uint8_t b, EdgeMode mode);

// Rebuilds the histogram over the whole SampleBuffer and chooses, among the
// run values min_bin..max_bin (both inclusive), the one with the largest
// count-to-value ratio; then averages the run values near it.
void estimate_clock(EdgeMode mode, std::int32_t min_bin, std::int32_t max_bin);

// The same estimate from the pair indices of every edge of the buffer of
// the mode, in order (as a pass that has found them has them), without
// reading the buffer again.
void estimate_clock_of_edges(std::span<const std::uint32_t> edges, std::int32_t min_bin, std::int32_t max_bin);

// What an estimate over a buffer without a single edge leaves: all bins 0,
// longest_gap 0, measured_frequency 0, samples_per_period unchanged.
void clear_clock_estimate();
