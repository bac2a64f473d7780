#include "capture/signal_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture_fixtures.h"
#include "model/button_table.h"
#include "model/sample_store.h"
#include "model/settings.h"

using capture_test::CaptureWindowTest;
using capture_test::fill_samples;
using capture_test::lay_runs;

namespace {

// Light pulses of pulse_length samples starting at the given samples.
void lay_pulses(const std::vector<std::uint32_t>& starts, std::uint32_t pulse_length) {
  fill_samples(kDark);
  for (std::uint32_t start : starts)
    for (std::uint32_t i = 0; i < pulse_length; ++i) SampleBuffer[start + i] = kLight;
}

std::vector<std::uint32_t> every(std::uint32_t first, std::uint32_t distance, int count) {
  std::vector<std::uint32_t> starts;
  for (int i = 0; i < count; ++i) starts.push_back(first + distance * static_cast<std::uint32_t>(i));
  return starts;
}

// The light runs of the buffer as [first, last] sample pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> light_runs() {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i) {
    if (SampleBuffer[i] != kLight) continue;
    std::uint32_t last = i;
    while (last + 1 < kSampleCapacity && SampleBuffer[last + 1] == kLight) ++last;
    runs.emplace_back(i, last);
    i = last;
  }
  return runs;
}

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

}  // namespace

TEST(RemoveCarrier, JoinsTheBurstFromTheDarkSampleBeforeItsFirstPulse) {
  // Ten pulses every 20 samples from 1000, then a second burst 200 samples after the last start.
  std::vector<std::uint32_t> starts = every(1000, 20, 10);
  const std::vector<std::uint32_t> second = every(1380, 20, 3);
  starts.insert(starts.end(), second.begin(), second.end());
  lay_pulses(starts, 5);
  samples_per_period = 19;
  remove_carrier();
  EXPECT_EQ(light_runs(), (Runs{{999, 1184}, {1379, 1424}}));
}

TEST(RemoveCarrier, JoinsPulseStartsAtMostSixPeriodsAndOneSampleApart) {
  struct Case {
    std::int32_t period;
    std::uint32_t distance;
    Runs runs;
  } cases[] = {
      {19, 115, {{999, 1117}}},
      {19, 116, {{1000, 1002}, {1116, 1118}}},
      {10, 61, {{999, 1063}}},  // the NoFill period
      {10, 62, {{1000, 1002}, {1062, 1064}}},
      {0, 4, {{1000, 1002}, {1004, 1006}}},  // nothing joins without a period
  };
  for (const Case& c : cases) {
    lay_pulses({1000, 1000 + c.distance}, 3);
    samples_per_period = c.period;
    remove_carrier();
    EXPECT_EQ(light_runs(), c.runs) << c.period << " " << c.distance;
  }
}

TEST(RemoveCarrier, APulseNearTheStartLightsEverythingBeforeIt) {
  lay_pulses({50, 70}, 5);
  samples_per_period = 19;
  remove_carrier();
  EXPECT_EQ(light_runs(), (Runs{{0, 74}}));
}

class AnalyseCaptureTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    samples_per_second = 700000.0f;
    settings.FillerFreqMin = 30000;
    settings.FillerFreqMax = 60000;
    settings.BaudMin = 200;
    settings.BaudMax = 5000;
    settings.PauseMin = 14;
  }
};

TEST_F(AnalyseCaptureTest, ChoosesTheCarrierAndTheBitClockInsideTheirWindows) {
  // Pulse starts with run values 8 (below the carrier window 11..23, and the
  // better ratio) and 12, in bursts 140 samples apart.
  fill_samples(kDark);
  std::uint32_t position = 100;
  for (int burst = 0; burst < 200; ++burst) {
    const std::uint32_t distance = burst % 2 == 0 ? 9 : 13;
    for (int pulse = 0; pulse < 10; ++pulse, position += distance) SampleBuffer[position] = kLight;
    position += 140;
  }
  samples_per_period = 0;
  analyse();
  EXPECT_EQ(log().substr(0, 33), " filler=53846.15 hz (~12 samples)");

  // No carrier; an envelope of runs with run values 99 (below the bit-clock
  // window 140..3500) and 150.
  window().set_text(1027, "");
  std::vector<std::uint32_t> runs;
  for (int i = 0; i < 500; ++i) runs.insert(runs.end(), {100, 100, 151, 151});
  lay_runs(kDark, runs);
  samples_per_period = 0;
  analyse();
  const std::string log_text = log();
  const std::size_t second_line = log_text.find("\r\n") + 2;
  const std::string expected = "main data clock=4635.76 baud (~150 samples)\r\n";
  EXPECT_EQ(log_text.substr(second_line, expected.size()), expected);
}

TEST_F(AnalyseCaptureTest, AZeroBoundEndsItsEstimateWithoutEdges) {
  lay_runs(kDark, {1000, 300, 300, 300});
  struct Case {
    std::int32_t filler_min, filler_max, baud_min, baud_max;
    std::uint8_t no_fill;
    const char* log;
  } cases[] = {
      {0, 60000, 200, 5000, 0, " filler=0.00 hz (~25 samples), pause=0.000 millisec\r\n"},
      {30000, 0, 200, 5000, 1, " filler=40000.00 hz (~25 samples), pause=0.000 millisec\r\n"},
      {30000, 60000, 0, 5000, 0, " filler=0.00 hz (~25 samples), pause=1.427 millisec\r\nNo data found!\r\n"},
      {30000, 60000, 200, 0, 0, " filler=0.00 hz (~25 samples), pause=1.427 millisec\r\nNo data found!\r\n"},
  };
  for (const Case& c : cases) {
    window().set_text(1027, "");
    settings.FillerFreqMin = c.filler_min;
    settings.FillerFreqMax = c.filler_max;
    settings.BaudMin = c.baud_min;
    settings.BaudMax = c.baud_max;
    settings.NoFill = c.no_fill;
    samples_per_period = 25;
    analyse();
    EXPECT_EQ(log().substr(0, std::strlen(c.log)), c.log) << c.filler_min << " " << c.filler_max << " "
                                                          << c.baud_min << " " << c.baud_max;
  }
}

TEST_F(AnalyseCaptureTest, ThePauseIsTheLongestGapInMillisecondsToTheThirdDecimal) {
  // The gap over the rate is held in single precision, its thousandfold is not
  // rounded again: 700029 samples at 700000 samples/s are 1000.0414... ms.
  struct Case {
    std::uint32_t gap;
    const char* pause;
  } cases[] = {
      {999, "pause=1.427 millisec\r\n"},
      {700029, "pause=1000.041 millisec\r\n"},
      {700279, "pause=1000.399 millisec\r\n"},
  };
  for (const Case& c : cases) {
    window().set_text(1027, "");
    capture_test::lay_pulse_starts({c.gap});
    analyse();
    const std::string first_line = log().substr(0, log().find("\r\n") + 2);
    const std::string expected = c.pause;
    ASSERT_GE(first_line.size(), expected.size()) << c.gap;
    EXPECT_EQ(first_line.substr(first_line.size() - expected.size()), expected) << c.gap;
  }
}

TEST_F(AnalyseCaptureTest, ABitClockOfOneHertzPassesAndLessFindsNoData) {
  // At 1000 samples/s, light and dark runs of 1000 samples, or of 1000 and
  // 1020 averaged into 0.99 Hz; no carrier bound, so no carrier is removed.
  struct Case {
    std::uint32_t other_length;
    const char* second_line;
  } cases[] = {
      {1000, "main data clock=1.00 baud (~999 samples)\r\n"},
      {1020, "No data found!\r\n"},
  };
  for (const Case& c : cases) {
    window().set_text(1027, "");
    std::vector<std::uint32_t> runs;
    for (int i = 0; i < 500; ++i) runs.insert(runs.end(), {1000, c.other_length});
    lay_runs(kDark, runs);
    samples_per_second = 1000.0f;
    settings.FillerFreqMin = settings.FillerFreqMax = 0;
    settings.BaudMin = 1;
    settings.BaudMax = 1000000;
    samples_per_period = 0;
    analyse();
    const std::string log_text = log();
    const std::size_t second_line = log_text.find("\r\n") + 2;
    EXPECT_EQ(log_text.substr(second_line, std::strlen(c.second_line)), c.second_line) << c.other_length;
  }
}
