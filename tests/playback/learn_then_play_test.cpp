// A learned button played back through the simulated adapter: the virtual LED
// must send what the virtual remote sent, as many times as asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "capture/capture_run.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "play_window.h"
#include "playback/playback.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "storage/settings_file.h"
#include "support/test_env.h"
#include "app/window_codes.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;

constexpr std::uint32_t kStartDelayUs = 20000;
constexpr std::uint32_t kCopies = 2;
constexpr double kPauseUs = 25000;

struct BitRun {
  bool mark;
  std::uint32_t bits;
};

std::vector<BitRun> bit_runs(const char* bits) {
  std::vector<BitRun> runs;
  for (const char* bit = bits; *bit != '\0'; ++bit) {
    if (runs.empty() || runs.back().mark != (*bit == '1')) runs.push_back({*bit == '1', 0});
    ++runs.back().bits;
  }
  return runs;
}

class LearnThenPlayTest : public playback_test::PlayWindowTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    vantrel_test::load_shipped_settings();
    install_simulated_adapter();
    sim_configure(SimConfig{});
  }
};

TEST_P(LearnThenPlayTest, LedSendsTheLearnedFrameEveryCopy) {
  const SampleButton& button = sample_button(GetParam());
  sim_hold(button, kStartDelayUs);
  capture_into_window(*window);
  sim_release();
  ASSERT_EQ(button_count(), 1) << window->text(control::kLog);
  ASSERT_EQ(window->list_selection(control::kButtonList), 0);

  const double learned_filler = std::atof(window->text(control::kFiller).c_str());
  const double learned_clock = std::atof(window->text(control::kDataClock).c_str());
  char bits[kCodeTextSize];
  expand_code(button_table.codes[0], bits);
  const std::vector<BitRun> learned = bit_runs(bits);
  ASSERT_GT(learned.size(), button.frame.count());
  ASSERT_TRUE(learned.front().mark) << bits;

  window->type(control::kPacketCount, "2");
  sim_led_clear();
  play_selected_button(*window);
  TimingSequence led;
  ASSERT_TRUE(sim_led_timings(led));
  ASSERT_EQ(led.count(), kCopies * button.frame.count() + kCopies - 1) << bits;

  const double sample_us = 1e6 / samples_per_second;
  const double bit_us = 1e6 / learned_clock;
  const double carrier_us = 1e6 / learned_filler;
  // Each bit is laid out in whole samples (the first up to two more), and a
  // mark ends with the last light pulse of its final carrier period.
  auto tolerance_us = [&](std::uint32_t bit_count) { return (bit_count + 2) * sample_us + carrier_us; };
  for (std::uint32_t copy = 0; copy < kCopies; ++copy) {
    for (std::uint32_t i = 0; i < button.frame.count(); ++i) {
      const std::uint32_t sent = led.durations_us[copy * (button.frame.count() + 1) + i];
      const double learned_us = learned[i].bits * bit_us;
      EXPECT_NEAR(sent, learned_us, tolerance_us(learned[i].bits)) << "copy " << copy << " entry " << i;
      EXPECT_NEAR(sent, button.frame.durations_us[i], bit_us + tolerance_us(learned[i].bits))
          << "copy " << copy << " entry " << i;
    }
  }
  // Between the copies: the code's trailing dark bits, the pause, nothing else.
  const std::uint32_t dark_bits = learned.back().mark ? 0 : learned.back().bits;
  EXPECT_NEAR(led.durations_us[button.frame.count()], dark_bits * bit_us + kPauseUs,
              tolerance_us(dark_bits) + sample_us);
  EXPECT_NEAR(sim_led_carrier_hz(), learned_filler, learned_filler / 100);
}

INSTANTIATE_TEST_SUITE_P(SampleButtons, LearnThenPlayTest, testing::Range(0, sample_button_count()),
                         [](const testing::TestParamInfo<int>& index) {
                           std::string name;
                           for (const char* c = sample_button(index.param).name; *c != '\0'; ++c)
                             if (*c != '-') name += *c;
                           return name;
                         });

}  // namespace
