// One lane of the signal picture: runs of light and dark over a stretch of
// time, kept as the times where one run gives way to the next, so that what
// falls within any column of pixels is found by binary search.
//
// Times are kept in ticks: sample indices for a capture (and for bit cells,
// which the capture's samples bound), microseconds for timings. The lane
// converts at its own scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "windowing/signal_view.h"

struct SignalLane {
  LaneInfo info{"", LaneLook::Capture};
  double start_us = 0;     // the time of tick 0
  double us_per_tick = 1;  // the lane's scale
  std::uint32_t end_tick = 0;  // the lane ends here; 0: an empty lane
  bool light_at_start = false;
  // Where each run after the first starts: strictly increasing, within (0, end_tick).
  std::vector<std::uint32_t> boundaries;
  // Empty when every boundary changes the level. Otherwise (bit cells, where
  // two cells of one level meet) the level changes counted up to and with
  // each boundary.
  std::vector<std::uint32_t> changes_through;
};

std::size_t lane_run_count(const SignalLane& lane);
// Run index in [0, lane_run_count(lane)).
LevelRun lane_run(const SignalLane& lane, std::size_t index);
double lane_end_us(const SignalLane& lane);

void summarise_lane(const SignalLane& lane, double first_us, double us_per_pixel, std::span<PixelSummary> columns);
bool lane_run_at(const SignalLane& lane, double time_us, LevelRun& run);
// The index of the run that holds time_us; lane_run_count(lane) outside the lane.
std::size_t lane_run_index_at(const SignalLane& lane, double time_us);
std::size_t lane_runs_in(const SignalLane& lane, TimeSpan span, std::span<LevelRun> runs);

// The runs of samples (0 light, anything else dark) at samples_per_second,
// sample 0 at start_us.
void lane_from_samples(std::span<const std::uint8_t> samples, double samples_per_second, double start_us,
                       SignalLane& out);

// Timings (mark first) from start_us on.
void lane_from_timings(std::span<const std::uint32_t> durations_us, double start_us, SignalLane& out);

// How a run of the envelope is cut into bit cells.
enum class CellRounding {
  Slicer,       // as the bit slicer cuts: the run value's nearest whole number of bits, halves up; 0 drops the run
  AtLeastOne,   // the run's nearest whole number of bits, at least one, as the adaptive analysis reads a frame
};

// The envelope's runs cut into cells of samples_per_bit: each run becomes its
// whole number of bits, of equal length, in the run's place. A run that gives
// no bit adds its time to the cell before it; the run still open at the end
// gives none, so the lane ends where it starts.
void lane_of_bit_cells(std::span<const std::uint8_t> envelope, double samples_per_second, double samples_per_bit,
                       CellRounding rounding, SignalLane& out);

// The characters of a code as the play command times them at data_clock, from
// start_us on: one cell per character, "1" light and any other dark.
void lane_of_code_bits(const char* bits, std::int32_t data_clock, double samples_per_second, double start_us,
                       SignalLane& out);
