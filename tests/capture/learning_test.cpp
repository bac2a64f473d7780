// Learning the built-in sample remotes end to end on the simulated adapter,
// with the settings that ship in config/vantrel.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "app/learn_apply.h"
#include "capture/bit_slicing.h"
#include "capture/capture_run.h"
#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture_fixtures.h"
#include "model/button_table.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "storage/settings_file.h"
#include "support/test_env.h"

using capture_test::CaptureWindowTest;
using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;

struct Receiver {
  const char* name;
  std::int32_t line;
  bool asserted_by_light;
  bool demodulating;  // and NoFill set to match
};

const Receiver kPlainReceiver{"raw on DCD", RX_DCD, false, false};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The bits as alternating mark and space runs: (is_mark, count).
std::vector<std::pair<bool, std::uint32_t>> runs_of(const std::string& bits) {
  std::vector<std::pair<bool, std::uint32_t>> runs;
  for (char bit : bits) {
    if (runs.empty() || runs.back().first != (bit == '1')) runs.emplace_back(bit == '1', 0);
    ++runs.back().second;
  }
  return runs;
}

// Laid out at bit_rate_hz, the code sends the sequence's marks and spaces,
// each within one bit period, and then a pause.
void expect_reproduces(const std::string& code, double bit_rate_hz, const TimingSequence& sequence,
                       const std::string& what) {
  const double bit_us = 1e6 / bit_rate_hz;
  const auto runs = runs_of(code);
  ASSERT_GT(runs.size(), sequence.count()) << what << ": " << code;
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    EXPECT_EQ(runs[i].first, timing_is_mark(i)) << what << " entry " << i;
    EXPECT_NEAR(runs[i].second * bit_us, sequence.durations_us[i], bit_us) << what << " entry " << i;
  }
  EXPECT_FALSE(runs[sequence.count()].first) << what;
}

double field_number(HeadlessDialog& window, int id) { return std::atof(window.text(id).c_str()); }

class LearningTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    vantrel_test::load_shipped_settings();
    samples_per_second = 700000.0f;
    install_simulated_adapter();
    configure(kPlainReceiver);
  }

  void configure(const Receiver& receiver, SimConfig config = {}) {
    config.line = receiver.line;
    config.asserted_by_light = receiver.asserted_by_light;
    config.demodulating = receiver.demodulating;
    sim_configure(config);
    settings.RX = receiver.line;
    settings.NoFill = receiver.demodulating ? 1 : 0;
  }

  // Holds the button through one capture on a window that has learned nothing yet.
  void learn(const SampleButton& button) {
    clear_buttons();
    window().list_clear(1014);
    window().set_text(1029, "stale repeat code");
    sim_hold(button, kStartDelayUs);
    EXPECT_EQ(capture_thread(window()), 0);
  }

  void expect_learned(const SampleButton& button, const Receiver& receiver) {
    const std::string what = std::string(button.name) + " with " + receiver.name;
    ASSERT_EQ(button_count(), 1) << what << "\n" << log();
    EXPECT_STREQ(button_table.names[0], "New IR key");
    EXPECT_STREQ(button_table.codes[0], key_text);
    EXPECT_EQ(window().items(1014), std::vector<std::string>{"New IR key"}) << what;
    EXPECT_EQ(window().list_selection(1014), 0) << what;
    EXPECT_EQ(window().text(1051), "New IR key") << what;
    EXPECT_EQ(window().text(1017), key_text) << what;

    if (receiver.demodulating)
      EXPECT_EQ(window().text(1024), "40000.00") << what;
    else
      EXPECT_NEAR(field_number(window(), 1024), button.carrier_hz, button.carrier_hz / 100) << what;
    const double clock = field_number(window(), 1025);
    EXPECT_NEAR(clock, button.bit_rate_hz, button.bit_rate_hz / 50) << what;

    expect_reproduces(key_text, clock, button.frame, what + ", frame");
    if (button.repeat.count() > 0) {
      EXPECT_EQ(window().text(1029), repeat_key_text) << what;
      expect_reproduces(repeat_key_text, clock, button.repeat, what + ", repeat frame");
    } else {
      EXPECT_EQ(window().text(1029), "") << what;
      EXPECT_EQ(lines_of(log()).back(), "Repeat-Key=") << what;
    }
  }
};

class EveryReceiverTest : public LearningTest, public testing::WithParamInterface<Receiver> {};

}  // namespace

TEST_F(LearningTest, LearnsEverySampleButton) {
  for (int i = 0; i < sample_button_count(); ++i) {
    learn(sample_button(i));
    expect_learned(sample_button(i), kPlainReceiver);
  }
}

TEST_P(EveryReceiverTest, LearnsOneButtonOfEachProtocol) {
  for (const char* name : {"nec-power", "rc5-volume-up", "sony-mute"}) {
    const SampleButton* button = find_sample_button(name);
    ASSERT_NE(button, nullptr) << name;
    configure(GetParam());
    learn(*button);
    expect_learned(*button, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, EveryReceiverTest,
                         testing::Values(Receiver{"a demodulating receiver", RX_DCD, false, true},
                                         Receiver{"a receiver asserted by light", RX_DCD, true, false},
                                         Receiver{"a receiver on DSR", RX_DSR, false, false},
                                         Receiver{"a receiver on CTS", RX_CTS, true, false},
                                         Receiver{"a demodulating receiver on RI", RX_RI, true, true}),
                         [](const testing::TestParamInfo<Receiver>& receiver) {
                           std::string name;
                           for (const char* c = receiver.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(LearningTest, NoSignalOrTooFewFramesLearnNothing) {
  const SampleButton& nec = *find_sample_button("nec-power");
  const Receiver light_asserted{"a receiver asserted by light", RX_DCD, true, false};
  struct Case {
    const char* name;
    const Receiver& receiver;
    bool press_once;
    const char* last_line;
  } cases[] = {
      {"silence", kPlainReceiver, false, "No data found!"},
      // The line reads clear throughout: all 0, inverted to all dark.
      {"silence on a line asserted by light", light_asserted, false, "No data found!"},
      {"a single frame", kPlainReceiver, true, "sorry, no reliadble keys read"},
  };
  for (const Case& c : cases) {
    configure(c.receiver);
    clear_buttons();
    window().set_text(1024, "1.00");
    window().set_text(1025, "2.00");
    window().set_text(1029, "10");
    if (c.press_once) sim_send(nec.frame, nec.carrier_hz, nec.duty, kStartDelayUs, false);
    capture_thread(window());
    EXPECT_EQ(lines_of(log()).back(), c.last_line) << c.name;
    EXPECT_EQ(button_count(), 0) << c.name;
    EXPECT_EQ(window().items(1014).size(), 0u) << c.name;
    EXPECT_EQ(window().text(1024), "1.00") << c.name;
    EXPECT_EQ(window().text(1025), "2.00") << c.name;
    EXPECT_EQ(window().text(1029), "10") << c.name;
    const std::string envelope = read_file("ir_data.env.raw");
    EXPECT_EQ(envelope.size(), kSampleCapacity) << c.name;
    if (!c.press_once) {
      EXPECT_EQ(envelope.find_first_not_of(static_cast<char>(kDark)), std::string::npos) << c.name;
    }
  }
}

TEST_F(LearningTest, LogsOneCaptureLineByLine) {
  configure(kPlainReceiver, SimConfig{.jitter = 0.02, .seed = 7});
  learn(*find_sample_button("rc5-power"));
  const std::string key = "10110101010101010100101101" + std::string(102, '0');
  EXPECT_EQ(lines_of(log()), (std::vector<std::string>{
                                 "sampling...done @ 699998.31 samples/sec",
                                 "processing... filler=36001.00 hz (~18 samples), pause=90.697 millisec",
                                 "main data clock=1124.95 baud (~621 samples)",
                                 "got 12 keys, from those 12 are equal",
                                 "normal repeat packet found",
                                 "--------------",
                                 "Filler=36001.00",
                                 "DataClock=1124.95",
                                 "Key=" + key,
                                 "Repeat-Key=",
                             }));
}

TEST_F(LearningTest, LeavesItsDumpsInTheCurrentDirectory) {
  configure(Receiver{"a receiver asserted by light", RX_DCD, true, false});
  learn(*find_sample_button("sony-power"));
  ASSERT_EQ(button_count(), 1);

  // The raw dump keeps the sampled polarity: asserted by light, light reads 128.
  const std::string raw = read_file("ir_data.raw");
  ASSERT_EQ(raw.size(), kSampleCapacity);
  const auto raw_light = std::count(raw.begin(), raw.end(), static_cast<char>(kDark));
  EXPECT_GT(raw_light, 0);
  EXPECT_LT(raw_light, static_cast<long>(kSampleCapacity / 2));

  const std::string envelope = read_file("ir_data.env.raw");
  ASSERT_EQ(envelope.size(), kSampleCapacity);
  EXPECT_EQ(std::memcmp(envelope.data(), SampleBuffer, kSampleCapacity), 0);
  EXPECT_EQ(envelope[0], static_cast<char>(kDark));

  const std::string histogram = read_file("ir_data.ft.raw");
  ASSERT_EQ(histogram.size(), 4u * kHistogramBins);
  for (int bin = 0; bin < kHistogramBins; ++bin) {
    std::uint32_t value = 0;
    for (int byte = 3; byte >= 0; --byte)
      value = value << 8 | static_cast<std::uint8_t>(histogram[static_cast<std::size_t>(bin * 4 + byte)]);
    ASSERT_EQ(static_cast<std::int32_t>(value), IntervalHistogram[bin]) << bin;
  }

  EXPECT_EQ(read_file("ir_data.bitstream.txt"), Bitstream);
  EXPECT_EQ(read_file("z_111b"), Bitstream);
  std::string packet_lines;
  for (int i = 0; i < packet_count; ++i) packet_lines += std::string(PacketSet[i]) + "\n";
  EXPECT_EQ(read_file("ir_data.last_key.txt"), packet_lines);
  EXPECT_GE(packet_count, 3);
}

TEST_F(LearningTest, KeepsCpuSpeedWithinATwentiethOfTheRate) {
  struct Case {
    const char* name;
    double read_cost_s;
    std::int32_t cpu_speed_before, cpu_speed_after;
    bool saved;
  } cases[] = {
      // Fresh settings and a measurement out of range: the kept 700000 is stored.
      {"a rejected measurement", 1.0 / 100000, 0, 700000, true},
      {"a rate 5 % above", 1.0 / 735000, 700000, 700000, false},
      {"a rate more than 5 % above", 1.0 / 740000, 700000, 740000, true},
  };
  for (const Case& c : cases) {
    std::remove("vantrel.ini");
    samples_per_second = 700000.0f;
    settings.CPUspeed = c.cpu_speed_before;
    configure(kPlainReceiver, SimConfig{.read_cost_s = c.read_cost_s});
    LearnResult learned;
    capture_thread(window(), &learned);
    apply_learn_result(learned);  // the program keeps the rate the capture measured
    EXPECT_EQ(settings.CPUspeed, c.cpu_speed_after) << c.name;
    EXPECT_EQ(file_exists("vantrel.ini"), c.saved) << c.name;
    if (c.saved) {
      EXPECT_NE(read_file("vantrel.ini").find("CPUspeed=" + std::to_string(c.cpu_speed_after) + "\r\n"),
                std::string::npos)
          << c.name;
    }
  }
  EXPECT_EQ(lines_of(log()).front(), "sampling...done @ 740000.19 samples/sec");
}
