// Lanes of the signal picture: the runs they keep, and the summary of each
// pixel column, checked against a count over the samples themselves.
#include "view/signal_lane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t L = 0;    // light
constexpr std::uint8_t D = 128;  // dark

// Runs of the given lengths, light first.
std::vector<std::uint8_t> runs_of(const std::vector<std::size_t>& lengths, std::uint8_t first = L) {
  std::vector<std::uint8_t> samples;
  std::uint8_t level = first;
  for (std::size_t length : lengths) {
    samples.insert(samples.end(), length, level);
    level = level == L ? D : L;
  }
  return samples;
}

// What a column [from, to) of sample times holds, counted over the samples (one per microsecond).
PixelSummary counted(const std::vector<std::uint8_t>& samples, double from, double to) {
  PixelSummary s{false, false, 0, 0};
  const double end = static_cast<double>(samples.size());
  if (to <= 0 || from >= end) return s;
  const auto first = static_cast<std::size_t>(std::floor(std::max(from, 0.0)));
  const auto last = static_cast<std::size_t>(std::ceil(std::min(to, end))) - 1;
  for (std::size_t i = first; i <= last; ++i) {
    (samples[i] == L ? s.light : s.dark) = true;
    if (i > first && (samples[i] == L) != (samples[i - 1] == L) && static_cast<double>(i) > from) ++s.changes;
  }
  s.cells = s.changes;
  return s;
}

std::string shown(const PixelSummary& s) {
  return std::string(s.light ? "L" : "-") + (s.dark ? "D" : "-") + std::to_string(s.changes) + "/" +
         std::to_string(s.cells);
}

TEST(SignalLane, SamplesBecomeRunsAtTheirEdges) {
  const std::vector<std::uint8_t> samples = runs_of({3, 2, 5}, D);
  SignalLane lane;
  lane_from_samples(samples, 1e6, 100, lane);
  EXPECT_EQ(lane.boundaries, (std::vector<std::uint32_t>{3, 5}));
  ASSERT_EQ(lane_run_count(lane), 3u);
  const LevelRun middle = lane_run(lane, 1);
  EXPECT_DOUBLE_EQ(middle.start_us, 103);
  EXPECT_DOUBLE_EQ(middle.end_us, 105);
  EXPECT_TRUE(middle.light);
  EXPECT_FALSE(lane_run(lane, 2).light);
  EXPECT_DOUBLE_EQ(lane_end_us(lane), 110);

  LevelRun run{};
  EXPECT_TRUE(lane_run_at(lane, 104.9, run));
  EXPECT_DOUBLE_EQ(run.start_us, 103);
  EXPECT_TRUE(lane_run_at(lane, 105, run)) << "an edge belongs to the run it starts";
  EXPECT_DOUBLE_EQ(run.start_us, 105);
  EXPECT_FALSE(lane_run_at(lane, 99.9, run));
  EXPECT_FALSE(lane_run_at(lane, 110, run));
}

TEST(SignalLane, EveryColumnSumsUpTheSamplesItCovers) {
  // Runs of 1 to 17 samples: single-sample glitches, carrier-like pulses, long marks.
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < 400; ++i) lengths.push_back(1 + (i * 7 + i / 3) % 17);
  const std::vector<std::uint8_t> samples = runs_of(lengths);
  SignalLane lane;
  lane_from_samples(samples, 1e6, 0, lane);

  struct View {
    double first_us;
    double us_per_pixel;
    std::size_t columns;
  };
  const double all = static_cast<double>(samples.size());
  const View views[] = {
      {0, all / 500, 500},      // the whole lane, many runs per column
      {-37.5, 0.37, 700},       // starting before the lane, several columns per sample
      {1234, 1, 300},           // columns on the edges themselves
      {1234.5, 3.3, 200},       // columns that start and end inside samples
      {all - 50, 2.5, 100},     // running off the end
      {all + 10, 1, 10},        // all after the end
  };
  std::vector<PixelSummary> columns;
  for (const View& v : views) {
    columns.assign(v.columns, PixelSummary{});
    summarise_lane(lane, v.first_us, v.us_per_pixel, columns);
    for (std::size_t c = 0; c < v.columns; ++c) {
      const double from = v.first_us + static_cast<double>(c) * v.us_per_pixel;
      const PixelSummary want = counted(samples, from, from + v.us_per_pixel);
      ASSERT_EQ(shown(columns[c]), shown(want)) << "view from " << v.first_us << " at " << v.us_per_pixel
                                                << " us a column, column " << c;
    }
  }
}

TEST(SignalLane, RunsInASpanAreCountedEvenWhenTheyDoNotAllFit) {
  const std::vector<std::uint8_t> samples = runs_of({10, 10, 10, 10, 10, 10});
  SignalLane lane;
  lane_from_samples(samples, 1e6, 0, lane);
  std::vector<LevelRun> runs(2);
  EXPECT_EQ(lane_runs_in(lane, {15, 41}, runs), 4u) << "runs 1 to 4 overlap 15..41";
  EXPECT_DOUBLE_EQ(runs[0].start_us, 10);
  EXPECT_DOUBLE_EQ(runs[1].start_us, 20);
  EXPECT_EQ(lane_runs_in(lane, {20, 30}, runs), 1u) << "a span that ends on an edge stops before it";
  EXPECT_EQ(lane_runs_in(lane, {70, 80}, runs), 0u);
}

TEST(SignalLane, TimingsBecomeRunsFromTheirStart) {
  const std::vector<std::uint32_t> timings{9000, 4500, 560, 0, 560, 1690};  // a zero space: one mark
  SignalLane lane;
  lane_from_timings(timings, 20000, lane);
  EXPECT_TRUE(lane.light_at_start);
  EXPECT_EQ(lane.boundaries, (std::vector<std::uint32_t>{9000, 13500, 14620}));
  EXPECT_DOUBLE_EQ(lane_end_us(lane), 20000 + 16310);
}

struct CellCase {
  const char* what;
  std::vector<std::size_t> runs;  // dark first; the last run stays open and gives no cells
  CellRounding rounding;
  std::string bits;               // the cells, in order
};

// Cells of one lane, as "1" and "0", with their starts.
std::string cells_of(const SignalLane& lane, std::vector<double>* starts = nullptr) {
  std::string bits;
  for (std::size_t i = 0; i < lane_run_count(lane); ++i) {
    const LevelRun run = lane_run(lane, i);
    bits += run.light ? '1' : '0';
    if (starts) starts->push_back(run.start_us);
  }
  return bits;
}

TEST(SignalLane, BitCellsAreCutAsTheAnalysisReadsTheRuns) {
  // Ten samples a bit: the slicer rounds a run's value (its length less one) to
  // whole bits, halves up, and a run that rounds to none leaves no trace; the
  // adaptive analysis gives every run at least one.
  const CellCase cases[] = {
      {"20 light, 15 light, 16 light", {10, 20, 10, 15, 10, 16, 10, 5}, CellRounding::Slicer, "011010110"},
      {"4 dark between light is none", {10, 20, 4, 20, 10, 5}, CellRounding::Slicer, "011110"},
      {"4 dark is one at the least", {10, 20, 4, 20, 10, 5}, CellRounding::AtLeastOne, "0110110"},
  };
  for (const CellCase& c : cases) {
    SignalLane lane;
    lane_of_bit_cells(runs_of(c.runs, D), 1e6, 10, c.rounding, lane);
    EXPECT_EQ(cells_of(lane), c.bits) << c.what;
  }
  // The cells of a run share it equally; a run without a cell lends its time to the cell before it.
  SignalLane lane;
  lane_of_bit_cells(runs_of({10, 20, 4, 20, 10, 5}, D), 1e6, 10, CellRounding::Slicer, lane);
  std::vector<double> starts;
  cells_of(lane, &starts);
  EXPECT_EQ(starts, (std::vector<double>{0, 10, 20, 34, 44, 54}));
  EXPECT_DOUBLE_EQ(lane_end_us(lane), 64);
  EXPECT_FALSE(lane.changes_through.empty()) << "cells of one level meet";
  std::vector<PixelSummary> column(1);
  summarise_lane(lane, 15, 10, column);
  EXPECT_EQ(shown(column[0]), "L-0/1") << "two light cells meet at 20: a cell edge, no change of level";
}

TEST(SignalLane, CodeBitsLastAsThePlayCommandTimesThem) {
  // At 700,000 samples/s and 1,000 bit/s the first bit lasts 701 samples, every later one 700.
  SignalLane lane;
  lane_of_code_bits("1101", 1000, 700000, 0, lane);
  std::vector<double> starts;
  EXPECT_EQ(cells_of(lane, &starts), "1101");
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_NEAR(starts[1], 701 / 0.7, 1e-9);
  EXPECT_NEAR(starts[3], 2101 / 0.7, 1e-9);
  EXPECT_NEAR(lane_end_us(lane), 2801 / 0.7, 1e-9);
}

}  // namespace
