#include "capture/interval_histogram.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture_fixtures.h"
#include "model/sample_store.h"

using capture_test::fill_samples;
using capture_test::lay_pulse_starts;
using capture_test::lay_runs;

namespace {

std::vector<std::uint32_t> repeated(std::uint32_t value, int times) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(times), value);
}

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class IntervalHistogramTest : public testing::Test {
 protected:
  void SetUp() override { samples_per_second = 700000.0f; }
};

}  // namespace

TEST(IsEdge, CountsOnlyTheStepsOfItsMode) {
  struct Case {
    std::uint8_t a, b;
    EdgeMode mode;
    bool edge;
  } cases[] = {
      {128, 0, PulseStart, true},  {0, 128, PulseStart, false}, {0, 0, PulseStart, false},
      {128, 128, PulseStart, false}, {7, 0, PulseStart, true},  {128, 0, AnyChange, true},
      {0, 128, AnyChange, true},   {0, 0, AnyChange, false},    {128, 5, AnyChange, false},
      {128, 0, static_cast<EdgeMode>(2), false}, {0, 128, static_cast<EdgeMode>(-1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_edge(c.a, c.b, c.mode), c.edge) << int{c.a} << " " << int{c.b} << " mode " << c.mode;
}

TEST_F(IntervalHistogramTest, ABufferWithoutEdgesKeepsThePeriodAndFindsNothing) {
  fill_samples(kDark);
  IntervalHistogram[5] = 9;
  longest_gap = 77;
  samples_per_period = 33;
  measured_frequency = 12.0f;
  estimate_clock(PulseStart, 1, 2047);
  for (int bin = 0; bin < kHistogramBins; ++bin) ASSERT_EQ(IntervalHistogram[bin], 0) << bin;
  EXPECT_EQ(longest_gap, 0);
  EXPECT_EQ(measured_frequency, 0.0f);
  EXPECT_EQ(samples_per_period, 33);
}

TEST_F(IntervalHistogramTest, PulsesEveryTwentySamplesGiveRunValue19AndTheCarrierOfTheirDistance) {
  lay_pulse_starts(repeated(19, 1000));  // the first edge's run value is its index, 19
  samples_per_period = 0;
  estimate_clock(PulseStart, 11, 23);
  EXPECT_EQ(IntervalHistogram[19], 1000);
  EXPECT_EQ(IntervalHistogram[20], 0);
  EXPECT_EQ(longest_gap, 19);  // the silence after the last pulse is no run value
  EXPECT_EQ(samples_per_period, 19);
  EXPECT_FLOAT_EQ(measured_frequency, 700000.0f / 20);  // 20 samples from pulse to pulse
}

TEST_F(IntervalHistogramTest, SelectionFavoursShortDistancesByCountOverIndex) {
  struct Case {
    int count_of_10, count_of_20, min_bin, max_bin, period;
  } cases[] = {
      {100, 200, 1, 2047, 10},  // equal ratios: the lower bin
      {100, 201, 1, 2047, 20},  // more than twice the count beats it
      {100, 199, 1, 2047, 10},
      {100, 200, 11, 2047, 20},  // the window leaves bin 10 out
      {100, 200, 10, 19, 10},
      {0, 1, 1, 2047, 20},       // an empty bin never wins
  };
  for (const Case& c : cases) {
    lay_pulse_starts(joined(repeated(10, c.count_of_10), repeated(20, c.count_of_20)));
    samples_per_period = 0;
    estimate_clock(PulseStart, c.min_bin, c.max_bin);
    EXPECT_EQ(samples_per_period, c.period) << c.count_of_10 << "/" << c.count_of_20 << " in "
                                            << c.min_bin << ".." << c.max_bin;
  }
}

TEST_F(IntervalHistogramTest, AnEmptyWindowAveragesAroundTheKeptPeriod) {
  struct Case {
    int min_bin, max_bin;
  } windows[] = {{30, 20}, {3000, 4000}, {-10, 0}};
  for (const Case& w : windows) {
    // Tolerance 40 / 4 = 10: 31 and 49 are averaged, 30 and 50 are not.
    lay_pulse_starts({30, 31, 49, 50, 50});
    samples_per_period = 40;
    estimate_clock(PulseStart, w.min_bin, w.max_bin);
    EXPECT_EQ(samples_per_period, 40) << w.min_bin << ".." << w.max_bin;
    EXPECT_FLOAT_EQ(measured_frequency, 700000.0f / 41);
  }
}

TEST_F(IntervalHistogramTest, AveragesWithinAQuarterOfThePeriodAndRoundsHalvesUp) {
  struct Case {
    std::vector<std::uint32_t> run_values;
    int min_bin, max_bin;
    int period;
    float frequency;
  } cases[] = {
      // Tolerance 10 / 4 = 2, strictly: 9, 10 and 11 count, 8 and 12 do not.
      {{8, 9, 10, 10, 11, 12}, 10, 10, 10, 700000.0f / 11},
      // (78 + 2) / 4 = 20 samples, from a mean run value of 19.5.
      {{19, 19, 20, 20}, 19, 19, 20, 700000.0f / 20.5f},
      // Long distances are left out of the histogram but may still be averaged.
      {{2500, 2500, 2600}, 1, 2047, 2533, 700000.0f / (7600.0f / 3 + 1)},
  };
  for (const Case& c : cases) {
    lay_pulse_starts(c.run_values);
    samples_per_period = 2500;  // kept when the window has no count, as in the last case
    estimate_clock(PulseStart, c.min_bin, c.max_bin);
    EXPECT_EQ(samples_per_period, c.period) << c.run_values.size() << " values from " << c.run_values[0];
    EXPECT_FLOAT_EQ(measured_frequency, c.frequency) << c.run_values.size() << " values from " << c.run_values[0];
  }
}

TEST_F(IntervalHistogramTest, LongDistancesCountForTheLongestGapOnly) {
  lay_pulse_starts({20, 3000, 20});
  samples_per_period = 0;
  estimate_clock(PulseStart, 1, 2047);
  EXPECT_EQ(longest_gap, 3000);
  EXPECT_EQ(IntervalHistogram[20], 2);
  EXPECT_EQ(samples_per_period, 20);
}

TEST_F(IntervalHistogramTest, PeriodsOfThreeOrLessHaveNoToleranceAndNoFrequency) {
  lay_pulse_starts(repeated(3, 100));
  samples_per_period = 0;
  estimate_clock(PulseStart, 1, 2047);
  EXPECT_EQ(samples_per_period, 3);
  EXPECT_EQ(measured_frequency, 0.0f);
}

TEST_F(IntervalHistogramTest, ASquareWaveCountsBothDirectionsInAnyChangeMode) {
  lay_runs(kLight, std::vector<std::uint32_t>(10000, 8));
  samples_per_period = 0;
  estimate_clock(AnyChange, 1, 2047);
  EXPECT_EQ(IntervalHistogram[7], 10000);
  EXPECT_EQ(samples_per_period, 7);
  EXPECT_FLOAT_EQ(measured_frequency, 700000.0f / 8);
  estimate_clock(PulseStart, 1, 2047);
  EXPECT_EQ(IntervalHistogram[15], 5000);
}

// The estimate from edges a pass has found is the estimate of the buffer:
// every bin, the longest gap, the runs too long for a bin and the period.
TEST_F(IntervalHistogramTest, AnEstimateOfTheEdgesFoundIsThatOfTheBuffer) {
  lay_runs(kLight, joined(joined(repeated(9, 300), {3100, 5, 40}), joined(repeated(27, 200), {2600, 9})));
  for (const EdgeMode mode : {AnyChange, PulseStart}) {
    std::vector<std::uint32_t> edges;
    for (std::uint32_t i = 0; i + 1 < kSampleCapacity; ++i)
      if (is_edge(SampleBuffer[i], SampleBuffer[i + 1], mode)) edges.push_back(i);
    samples_per_period = 0;
    estimate_clock(mode, 5, 40);
    const std::vector<std::int32_t> bins(IntervalHistogram, IntervalHistogram + kHistogramBins);
    const std::int32_t gap = longest_gap;
    const std::int32_t period = samples_per_period;
    const float frequency = measured_frequency;
    samples_per_period = 0;
    estimate_clock_of_edges(edges, 5, 40);
    EXPECT_EQ(std::vector<std::int32_t>(IntervalHistogram, IntervalHistogram + kHistogramBins), bins) << mode;
    EXPECT_EQ(longest_gap, gap) << mode;
    EXPECT_EQ(samples_per_period, period) << mode;
    EXPECT_EQ(measured_frequency, frequency) << mode;
  }
}
