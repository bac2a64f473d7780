#include "sim/sim_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "port/machine_ops.h"
#include "sim/sample_remotes.h"

namespace {

constexpr double kRate = 700000;
constexpr double kSampleUs = 1e6 / kRate;

struct LineRun {
  bool light;
  double us;
};

// The captured samples as runs of light and dark, in microseconds at the default rate.
std::vector<LineRun> captured_runs() {
  std::vector<LineRun> runs;
  std::uint32_t start = 0;
  for (std::uint32_t i = 1; i <= sample_count; ++i) {
    if (i == sample_count || SampleBuffer[i] != SampleBuffer[start]) {
      runs.push_back({SampleBuffer[start] == kLight, (i - start) * kSampleUs});
      start = i;
    }
  }
  return runs;
}

// Light and dark runs as the receiver should see them: each frame's entries,
// then the gap to the next frame's start.
std::vector<LineRun> held_envelope(const SampleButton& button, double total_us) {
  std::vector<LineRun> runs;
  double elapsed = 0;
  for (int frame = 0; elapsed < total_us; ++frame) {
    const TimingSequence& sequence = frame > 0 && button.repeat.count() > 0 ? button.repeat : button.frame;
    double frame_us = 0;
    for (std::uint32_t i = 0; i < sequence.count(); ++i) {
      runs.push_back({timing_is_mark(i), static_cast<double>(sequence.durations_us[i])});
      frame_us += sequence.durations_us[i];
    }
    runs.push_back({false, button.frame_period_us - frame_us});
    elapsed += button.frame_period_us;
  }
  return runs;
}

class SimAdapterTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    settings.Address = 0x3F8;
    settings.DTR = LINE_SIGNAL;
    samples_per_second = 700000;
    reset_counter_frequency_cache();
    install_simulated_adapter();
    sim_configure(SimConfig{});
  }
  void TearDown() override { machine_ops = kNullMachineOps; }

  std::uint8_t status() { return machine_ops.read_port(static_cast<std::uint16_t>(settings.Address + 6)); }
};

TEST_F(SimAdapterTest, SamplingMeasuresTheReadCost) {
  samples_per_second = 1;
  sample_line();
  EXPECT_NEAR(samples_per_second, 700000, 700);
  EXPECT_EQ(machine_ops.counter_frequency(), 10000000);
}

TEST_F(SimAdapterTest, TheClockAdvancesOnlyByRegisterAccesses) {
  SimConfig config;
  config.read_cost_s = 2e-6;
  config.write_cost_s = 5e-6;
  sim_configure(config);
  status();
  machine_ops.write_port(0x3FC, 1);
  machine_ops.read_port(0x3F9);  // not the status register
  machine_ops.write_port(0x3FB, 1);
  machine_ops.disable_interrupts();
  EXPECT_DOUBLE_EQ(sim_now_us(), 7.0);
  EXPECT_EQ(machine_ops.counter_now(), 70);
}

TEST_F(SimAdapterTest, ACaptureOfEachSampleButtonShowsItsProtocolTimings) {
  for (int index = 0; index < sample_button_count(); ++index) {
    const SampleButton& button = sample_button(index);
    SCOPED_TRACE(button.name);
    SimConfig config;
    config.demodulating = true;
    sim_configure(config);
    sim_hold(button, 20000);
    sample_line();
    const std::vector<LineRun> runs = captured_runs();
    const std::vector<LineRun> expected = held_envelope(button, kSampleCapacity * kSampleUs);
    ASSERT_GT(runs.size(), 3u);
    EXPECT_FALSE(runs.front().light);
    EXPECT_NEAR(runs.front().us, 20000, 2 * kSampleUs);  // the delay, and the idle write before sampling
    // Every whole run between the leading silence and the cut at the end.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      ASSERT_LT(i - 1, expected.size());
      ASSERT_EQ(runs[i].light, expected[i - 1].light) << "run " << i;
      ASSERT_NEAR(runs[i].us, expected[i - 1].us, kSampleUs) << "run " << i;
    }
    EXPECT_GT(runs.size(), button.frame.count() + 3);  // more than one frame was seen
  }
}

TEST_F(SimAdapterTest, ARawReceiverSeesTheCarrierInsideAMark) {
  for (int index = 0; index < sample_button_count(); ++index) {
    const SampleButton& button = sample_button(index);
    SCOPED_TRACE(button.name);
    sim_configure(SimConfig{});
    sim_hold(button, 1000);
    sample_line();
    const std::vector<LineRun> runs = captured_runs();
    const double period_us = 1e6 / button.carrier_hz;
    // The first mark, pulse by pulse, leaving out its last pulse.
    const auto pulses = static_cast<std::size_t>(button.frame.durations_us[0] / period_us) - 1;
    ASSERT_GT(runs.size(), 2 * pulses + 1);
    for (std::size_t pulse = 0; pulse < pulses; ++pulse) {
      const LineRun& on = runs[1 + 2 * pulse];
      const LineRun& off = runs[2 + 2 * pulse];
      ASSERT_TRUE(on.light);
      ASSERT_NEAR(on.us, button.duty * period_us, kSampleUs) << "pulse " << pulse;
      ASSERT_NEAR(off.us, (1 - button.duty) * period_us, kSampleUs) << "pulse " << pulse;
    }
  }
}

// One mark of 200 carrier periods: the raw receiver sees every pulse, the
// demodulating one a single run.
TEST_F(SimAdapterTest, ADemodulatingReceiverShowsNoCarrier) {
  TimingSequence mark{};
  timing_append(mark, true, 5000);
  const struct {
    bool demodulating;
    std::size_t light_runs;
  } cases[] = {{false, 200}, {true, 1}};
  for (const auto& c : cases) {
    SimConfig config;
    config.demodulating = c.demodulating;
    sim_configure(config);
    sim_send(mark, 40000, 0.5, 100, false);
    sample_line();
    std::size_t light_runs = 0;
    for (const LineRun& run : captured_runs()) light_runs += run.light ? 1 : 0;
    EXPECT_EQ(light_runs, c.light_runs) << (c.demodulating ? "demodulating" : "raw");
  }
}

TEST_F(SimAdapterTest, TheReceiverDrivesItsLineWithItsPolarity) {
  TimingSequence steady{};
  timing_append(steady, true, 1000000);
  const std::int32_t lines[] = {RX_DCD, RX_DSR, RX_CTS, RX_RI};
  const std::uint8_t bits[] = {0x80, 0x20, 0x10, 0x40};
  for (int line = 0; line < 4; ++line) {
    for (const bool by_light : {false, true}) {
      SCOPED_TRACE("line " + std::to_string(line) + (by_light ? ", asserted by light" : ", asserted by dark"));
      SimConfig config;
      config.line = lines[line];
      config.asserted_by_light = by_light;
      sim_configure(config);
      sim_send(steady, 0, 1, 10, false);
      const std::uint8_t dark = status();
      while (sim_now_us() < 20) status();
      const std::uint8_t light = status();
      EXPECT_EQ(dark, by_light ? 0 : bits[line]);
      EXPECT_EQ(light, by_light ? bits[line] : 0);
      // Through the line I/O: wired and set up alike, light samples as light whatever the polarity.
      settings.RX = lines[line];
      sample_line();
      EXPECT_EQ(SampleBuffer[0], by_light ? kDark : kLight);
    }
  }
}

TEST_F(SimAdapterTest, AReceiverOnAnotherLineLeavesTheConfiguredOneQuiet) {
  SimConfig config;
  config.line = RX_CTS;
  sim_configure(config);
  settings.RX = RX_DCD;
  sample_line();
  EXPECT_EQ(std::count(SampleBuffer, SampleBuffer + kSampleCapacity, kLight),
            static_cast<std::ptrdiff_t>(kSampleCapacity));
}

struct SendCase {
  const char* what;
  std::vector<std::uint32_t> timings;
  bool loop;
  std::vector<LineRun> expected;  // after the start delay
};

TEST_F(SimAdapterTest, ARecordedPressPlaysOnceOrLooped) {
  const SendCase cases[] = {
      {"once", {1000, 500, 2000}, false, {{true, 1000}, {false, 500}, {true, 2000}}},
      {"looped, ending with a mark",
       {1000, 500, 2000},
       true,
       {{true, 1000}, {false, 500}, {true, 2000}, {false, kSimLoopGapUs}, {true, 1000}, {false, 500}}},
      {"looped, ending with a space",
       {1000, 500, 2000, 3000},
       true,
       {{true, 1000}, {false, 500}, {true, 2000}, {false, 3000}, {true, 1000}, {false, 500}}},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.what);
    SimConfig config;
    config.demodulating = true;
    sim_configure(config);
    TimingSequence sequence{};
    for (std::uint32_t i = 0; i < c.timings.size(); ++i) sequence.durations_us.push_back(c.timings[i]);
    sim_send(sequence, 38000, 0.5, 5000, c.loop);
    sample_line();
    const std::vector<LineRun> runs = captured_runs();
    ASSERT_GT(runs.size(), c.expected.size());
    EXPECT_NEAR(runs[0].us, 5000, 2 * kSampleUs);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(runs[i + 1].light, c.expected[i].light) << "run " << i + 1;
      EXPECT_NEAR(runs[i + 1].us, c.expected[i].us, kSampleUs) << "run " << i + 1;
    }
    if (!c.loop) {
      EXPECT_EQ(runs.size(), c.expected.size() + 2);  // then dark to the end
    }
  }
}

// A skewed receiver lengthens each mark and shortens the space after it by the
// skew, by up to half again at the start of a press; a raw receiver ignores it.
TEST_F(SimAdapterTest, ASkewedDemodulatingReceiverHoldsEachMarkOnIntoTheSpace) {
  TimingSequence sequence{};
  // A first mark at the start of the press, and one 30 ms in, past the settling.
  sequence.durations_us = {1000, 1000, 1000, 27000, 1000, 1000, 1000};
  struct SkewCase {
    bool demodulating;
    double first_mark_us, first_space_us, late_mark_us, late_space_us, last_mark_us;
  };
  const SkewCase cases[] = {
      // The first mark ends 1 ms into the press, where the extra skew has 19/20 of its half left.
      {true, 1000 + 80 * 1.475, 1000 - 80 * 1.475, 1080, 920, 1080},
      {false, 1000, 1000, 1000, 1000, 1000},
  };
  for (const SkewCase& c : cases) {
    SCOPED_TRACE(c.demodulating ? "demodulating" : "raw");
    SimConfig config;
    config.demodulating = c.demodulating;
    config.skew_us = 80;
    sim_configure(config);
    sim_send(sequence, c.demodulating ? 38000 : 0, 0.5, 5000, false);
    sample_line();
    const std::vector<LineRun> runs = captured_runs();
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_NEAR(runs[1].us, c.first_mark_us, 2 * kSampleUs);
    EXPECT_NEAR(runs[2].us, c.first_space_us, 2 * kSampleUs);
    EXPECT_NEAR(runs[5].us, c.late_mark_us, 2 * kSampleUs);
    EXPECT_NEAR(runs[6].us, c.late_space_us, 2 * kSampleUs);
    EXPECT_NEAR(runs[7].us, c.last_mark_us, 2 * kSampleUs) << "the last mark is held on into the silence too";
  }
}

TEST_F(SimAdapterTest, ReleasedButtonsAndNewConfigurationsAreSilent) {
  sim_hold(*find_sample_button("sony-mute"), 0);
  sample_line();
  ASSERT_GT(captured_runs().size(), 100u);
  sim_release();
  sample_line();
  EXPECT_EQ(captured_runs().size(), 1u);
  sim_hold(*find_sample_button("sony-mute"), 0);
  sim_configure(SimConfig{});
  sample_line();
  EXPECT_EQ(captured_runs().size(), 1u);
  EXPECT_EQ(SampleBuffer[0], kDark);
}

TEST_F(SimAdapterTest, TheSameSeedGivesTheSameCapture) {
  auto capture = [](std::uint64_t seed) {
    SimConfig config;
    config.jitter = 0.3;
    config.noise = 0.001;
    config.seed = seed;
    sim_configure(config);
    sim_hold(*find_sample_button("nec-power"), 3000);
    sample_line();
    return std::make_pair(std::vector<std::uint8_t>(SampleBuffer, SampleBuffer + kSampleCapacity),
                          samples_per_second);
  };
  const auto first = capture(7);
  const auto again = capture(7);
  const auto other = capture(8);
  EXPECT_TRUE(first.first == again.first);
  EXPECT_EQ(first.second, again.second);
  EXPECT_FALSE(first.first == other.first);
  EXPECT_NE(first.second, other.second);
  EXPECT_NEAR(first.second, 700000, 7000);  // jitter varies each read, not the mean cost
}

TEST_F(SimAdapterTest, NoiseInvertsAboutItsShareOfSamples) {
  SimConfig config;
  config.noise = 0.02;
  sim_configure(config);
  sample_line();
  const double inverted = static_cast<double>(std::count(SampleBuffer, SampleBuffer + kSampleCapacity, kLight)) /
                          kSampleCapacity;
  EXPECT_NEAR(inverted, 0.02, 0.002);
}

// A synthetic playback of carrier bursts: pulses of 6 samples every 18, so
// each mark runs from its first pulse's start to its last pulse's end.
struct Burst {
  std::uint32_t pulses;
  std::uint32_t space_samples;  // dark after the last pulse
};

constexpr std::uint32_t kPulsePeriod = 18;
constexpr std::uint32_t kPulseOn = 6;
const Burst kBursts[] = {{500, 3000}, {22, 400}, {22, 1200}, {22, 400}, {44, 800}, {22, 0}};

std::vector<double> fill_bursts(std::uint8_t light, std::uint8_t dark) {
  std::vector<double> expected_us;
  std::uint32_t at = 0;
  for (const Burst& burst : kBursts) {
    for (std::uint32_t pulse = 0; pulse < burst.pulses; ++pulse) {
      for (std::uint32_t i = 0; i < kPulsePeriod; ++i) SampleBuffer[at++] = i < kPulseOn ? light : dark;
    }
    at -= kPulsePeriod - kPulseOn;  // the mark ends with its last pulse
    expected_us.push_back(((burst.pulses - 1) * kPulsePeriod + kPulseOn) * kSampleUs);
    for (std::uint32_t i = 0; i < burst.space_samples; ++i) SampleBuffer[at++] = dark;
    if (burst.space_samples > 0) expected_us.push_back(burst.space_samples * kSampleUs);
  }
  sample_count = at;
  return expected_us;
}

TEST_F(SimAdapterTest, TheLedGivesBackWhatWasTransmitted) {
  const struct {
    const char* what;
    std::int32_t dtr;
    std::int32_t rts;
    bool inverted;
  } cases[] = {
      {"DTR signal", LINE_SIGNAL, LINE_MINUS_12, false},
      {"RTS inverted signal", LINE_PLUS_12, LINE_INVERTED_SIGNAL, false},
      {"both lines", LINE_SIGNAL, LINE_SIGNAL, false},
      {"TxInverted", LINE_SIGNAL, LINE_MINUS_12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.DTR = c.dtr;
    settings.RTS = c.rts;
    settings.TxInverted = c.inverted ? 1 : 0;
    sim_configure(SimConfig{});
    compute_line_masks();
    const std::vector<double> expected =
        c.inverted ? fill_bursts(kDark, kLight) : fill_bursts(kLight, kDark);
    transmit_samples();
    TimingSequence sent{};
    ASSERT_TRUE(sim_led_timings(sent));
    ASSERT_EQ(sent.count(), expected.size());
    for (std::uint32_t i = 0; i < sent.count(); ++i) {
      EXPECT_NEAR(sent.durations_us[i], expected[i], kSampleUs) << "entry " << i;
    }
    EXPECT_NEAR(sim_led_carrier_hz(), kRate / kPulsePeriod, 0.001 * kRate / kPulsePeriod);
  }
}

TEST_F(SimAdapterTest, TheLedRecordsOnlyWhatASignalLineCarries) {
  settings.DTR = LINE_PLUS_12;
  settings.RTS = LINE_MINUS_12;
  compute_line_masks();
  fill_bursts(kLight, kDark);
  transmit_samples();
  TimingSequence sent{};
  EXPECT_FALSE(sim_led_timings(sent));
  EXPECT_EQ(sent.count(), 0u);
  EXPECT_EQ(sim_led_carrier_hz(), 0);
}

TEST_F(SimAdapterTest, AnEnvelopeWithoutCarrierIsSentAsIs) {
  compute_line_masks();
  const std::uint32_t runs[] = {700, 350, 70, 70, 70, 210, 70};
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < 7; ++i) {
    std::fill(SampleBuffer + at, SampleBuffer + at + runs[i], i % 2 == 0 ? kLight : kDark);
    at += runs[i];
  }
  sample_count = at;
  transmit_samples();
  TimingSequence sent{};
  ASSERT_TRUE(sim_led_timings(sent));
  ASSERT_EQ(sent.count(), 7u);
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_NEAR(sent.durations_us[i], runs[i] * kSampleUs, kSampleUs);
  EXPECT_EQ(sim_led_carrier_hz(), 0);
  sim_led_clear();
  EXPECT_FALSE(sim_led_timings(sent));
}

}  // namespace
