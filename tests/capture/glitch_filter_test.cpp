#include "capture/glitch_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/capture_run.h"
#include "capture_fixtures.h"
#include "model/sample_store.h"
#include "port/line_io.h"
#include "port/machine_ops.h"
#include "sim/sim_adapter.h"

namespace {

using capture_test::lay_runs;

TEST(GlitchFilter, TheLongestGlitchIsOneSampleShortOfTheShortestCarrierRun) {
  const struct {
    std::int32_t rate;
    std::int32_t filler_freq_max;
    std::int32_t longest;
  } cases[] = {
      {700000, 60000, 1},   // a quarter period of 2.9 samples: runs of 2 are a carrier's, 1 is not
      {1000000, 60000, 3},  // 4.2 samples
      {700000, 30000, 4},   // 5.8 samples
      {400000, 60000, 0},   // 1.7 samples: every run may be a carrier's
      {700000, 0, 0},       // no bound, no filter
  };
  for (const auto& c : cases)
    EXPECT_EQ(longest_glitch_run(c.rate, c.filler_freq_max), c.longest) << c.rate << " / " << c.filler_freq_max;
}

TEST(GlitchFilter, MergesShortRunsIntoTheirNeighboursButNotTheFirstRun) {
  // A lone light sample in a space, a dark sample splitting a pulse, and a
  // two-sample run that is no glitch at a bound of 1.
  lay_runs(kLight, {1, 50, 1, 30, 4, 1, 4, 40, 2, 40});
  EXPECT_EQ(filter_glitches(1), 2u);
  std::vector<std::uint8_t> expected;
  for (auto [level, length] : std::vector<std::pair<std::uint8_t, int>>{
           {kLight, 1}, {kDark, 81}, {kLight, 9}, {kDark, 40}, {kLight, 2}, {kDark, 40}})
    expected.insert(expected.end(), static_cast<std::size_t>(length), level);
  EXPECT_EQ(std::vector<std::uint8_t>(SampleBuffer, SampleBuffer + expected.size()), expected);
  EXPECT_EQ(SampleBuffer[expected.size()], kLight) << "the buffer runs on as laid out";
  EXPECT_EQ(filter_glitches(0), 0u);
}

// A clean capture of a carrier at the edges of the allowed range comes
// through the filter unchanged, on a raw and a demodulating receiver and
// with the line asserted by either level.
TEST(GlitchFilter, LeavesEveryCleanCaptureInTheCarrierRangeAsItWas) {
  const MachineOps saved = machine_ops;
  install_simulated_adapter();
  static TimingSequence frame;
  frame.clear();
  for (std::uint32_t us : {9000u, 4500u, 560u, 560u, 560u, 1690u, 560u}) timing_append(frame, frame.count() % 2 == 0, us);
  static std::uint8_t before[kSampleCapacity];
  struct Edge {
    double rate;
    double carrier_hz;
    double duty;
  };
  for (const Edge edge : {Edge{700000, 60000, 0.25}, Edge{700000, 60000, 0.75}, Edge{700000, 30000, 0.25},
                          Edge{1000000, 60000, 0.25}, Edge{1000000, 60000, 0.75}}) {
    for (const bool demodulating : {false, true}) {
      for (const bool by_light : {false, true}) {
        SimConfig config;
        config.read_cost_s = 1.0 / edge.rate;
        config.demodulating = demodulating;
        config.asserted_by_light = by_light;
        config.jitter = 0.03;
        sim_configure(config);
        settings.RX = RX_DCD;
        compute_line_masks();
        sim_send(frame, edge.carrier_hz, edge.duty, 1000, true);
        sample_line();
        if (needs_inversion()) invert_samples();
        std::memcpy(before, SampleBuffer, kSampleCapacity);
        const auto rate = static_cast<std::int32_t>(samples_per_second);
        EXPECT_EQ(filter_glitches(longest_glitch_run(rate, 60000)), 0u)
            << edge.rate << " samples/s, " << edge.carrier_hz << " Hz, duty " << edge.duty
            << (demodulating ? ", demodulating" : ", raw") << (by_light ? ", by light" : ", by dark");
        EXPECT_EQ(std::memcmp(before, SampleBuffer, kSampleCapacity), 0);
      }
    }
  }
  sim_release();
  machine_ops = saved;
}

}  // namespace
