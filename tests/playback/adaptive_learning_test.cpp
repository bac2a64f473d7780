// The adaptive analysis judged as a user would: buttons of every signal
// family are held before the simulated receiver, learned, played back, and
// the virtual LED's frame compared with what the remote sent, under a clean
// line, port-timing jitter, and receiver noise on a raw and on a demodulating
// receiver. A button passes when its replay matches the remote's frame within
// what a receiver forgives, max(25 %, 100 us) per mark and space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "capture/analysis_report.h"
#include "capture/capture_run.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "play_window.h"
#include "playback/playback.h"
#include "remote_corpus.h"
#include "model/sample_store.h"
#include "notation/long_code.h"
#include "signal/code_layout.h"
#include "signal/compare.h"
#include "signal/press.h"
#include "signal/receiver_skew.h"
#include "sim/sim_adapter.h"
#include "app/window_codes.h"

namespace {

using corpus::Family;
using vantrel_test::Analysis;

constexpr std::uint32_t kStartDelayUs = 20000;
constexpr int kButtonsPerFamily = 16;
constexpr double kLeastPassShare = 0.97;
// Of a single press and held.
constexpr double kLeastPressPassShare = 0.98;

struct Condition {
  const char* name;
  double jitter;
  double noise;
  bool demodulating;
  double skew_us = 0;
};

constexpr Condition kConditions[] = {
    {"clean", 0, 0, false},
    {"jitter", 0.03, 0, false},
    {"noise_raw", 0, 0.0005, false},
    {"noise_demodulating", 0, 0.0005, true},
    {"skewed_demodulating", 0, 0, true, 80},
};

// How the remote's button is pressed: held for the whole capture, or pressed
// once (a frame, or an air conditioner's whole press, which is all such a
// remote sends however long its button is held).
enum class Pressing { Held, Once };

class AdaptiveLearningTest : public playback_test::PlayWindowTest, public testing::WithParamInterface<Condition> {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    install_simulated_adapter();
  }

  // Learns the held button and plays it once; true when the LED sends the
  // remote's frame within the receiver's tolerance.
  bool learns_and_replays(const SampleButton& button, const Condition& condition, Analysis analysis,
                          std::uint64_t seed, std::string& why, Pressing pressing = Pressing::Held) {
    vantrel_test::load_shipped_settings(analysis);
    settings.NoFill = condition.demodulating ? 1 : 0;
    clear_buttons();
    SimConfig config;
    config.jitter = condition.jitter;
    config.noise = condition.noise;
    config.demodulating = condition.demodulating;
    config.skew_us = condition.skew_us;
    config.seed = seed;
    sim_configure(config);
    if (pressing == Pressing::Held)
      sim_hold(button, kStartDelayUs);
    else
      sim_send(button.frame, button.carrier_hz, button.duty, kStartDelayUs, false);
    capture_into_window(*window);
    sim_release();
    if (button_count() != 1) {
      why = "nothing learned:\n" + window->text(control::kLog);
      if (std::getenv("VANTREL_CORPUS_FAILURES") != nullptr) {
        why += "\nremote:";
        for (std::uint32_t i = 0; i < button.frame.count(); ++i) why += " " + std::to_string(button.frame.durations_us[i]);
      }
      return false;
    }
    window->list_select(control::kButtonList, 0);
    window->type(control::kPacketCount, "1");
    sim_led_clear();
    play_selected_button(*window);
    static TimingSequence led;
    if (!sim_led_timings(led)) {
      why = "the LED sent nothing";
      return false;
    }
    const TimingDeviation deviation =
        compare_timings(without_final_gap(timing_entries(button.frame)), timing_entries(led), kReceiverTolerance);
    if (!deviation.within) {
      char text[200];
      std::snprintf(text, sizeof text, "replay: %u marks for %u, worst %0.0f us (%0.1f %%) at entry %d\n",
                    deviation.actual_marks, deviation.expected_marks, deviation.worst_us, deviation.worst_percent,
                    deviation.worst_index);
      why = text + window->text(control::kLog);
      if (std::getenv("VANTREL_CORPUS_FAILURES") != nullptr) {
        why += "\nled:";
        for (std::uint32_t i = 0; i < led.count(); ++i) why += " " + std::to_string(led.durations_us[i]);
        why += "\nremote:";
        for (std::uint32_t i = 0; i < button.frame.count(); ++i) why += " " + std::to_string(button.frame.durations_us[i]);
      }
    }
    return deviation.within;
  }

  struct Tally {
    int passed = 0;
    int tried = 0;
  };

  // Every family's buttons under one condition; the seeds are fixed, so a
  // failure is found again by its family and button number.
  template <class Families = decltype(corpus::kFamilies)>
  std::map<Family, Tally> run_corpus(const Condition& condition, Analysis analysis, bool report_failures,
                                     int buttons_per_family = kButtonsPerFamily,
                                     const Families& families = corpus::kFamilies, Pressing pressing = Pressing::Held) {
    std::map<Family, Tally> tallies;
    for (const Family family : families) {
      std::mt19937 random(static_cast<std::uint32_t>(family) * 7919u + 17u);
      for (int n = 0; n < buttons_per_family; ++n) {
        const SampleButton button = corpus::make_button(family, random);
        std::string why;
        const bool passed =
            learns_and_replays(button, condition, analysis, 1000u + static_cast<unsigned>(n), why,
                               corpus::sends_once(family) ? Pressing::Once : pressing);
        Tally& tally = tallies[family];
        ++tally.tried;
        if (passed) ++tally.passed;
        if (!passed && report_failures)
          ADD_FAILURE() << corpus::family_name(family) << " button " << n << " (" << button.carrier_hz << " Hz, "
                        << button.duty << " duty) under " << condition.name << ": " << why;
      }
    }
    return tallies;
  }
};

TEST_P(AdaptiveLearningTest, NearlyEveryButtonOfEveryFamilyReplaysAsTheRemoteSentIt) {
  const Condition& condition = GetParam();
  int passed = 0;
  int tried = 0;
  std::string rates;
  for (const auto& [family, tally] : run_corpus(condition, Analysis::Adaptive, false)) {
    passed += tally.passed;
    tried += tally.tried;
    rates += std::string(corpus::family_name(family)) + ": " + std::to_string(tally.passed) + "/" +
             std::to_string(tally.tried) + "\n";
  }
  EXPECT_GE(passed, kLeastPassShare * tried) << condition.name << "\n" << rates;
}

// The families a remote sends once (air conditioners) or that the plain
// parting of frames got wrong, learned from a single press and held.
TEST_P(AdaptiveLearningTest, NearlyEveryButtonLearnsFromOnePressAndHeld) {
  const Condition& condition = GetParam();
  int passed = 0;
  int tried = 0;
  std::string rates;
  for (const Pressing pressing : {Pressing::Once, Pressing::Held}) {
    for (const auto& [family, tally] :
         run_corpus(condition, Analysis::Adaptive, false, kButtonsPerFamily, corpus::kPressFamilies, pressing)) {
      passed += tally.passed;
      tried += tally.tried;
      rates += std::string(corpus::family_name(family)) + (pressing == Pressing::Once ? ", once: " : ", held: ") +
               std::to_string(tally.passed) + "/" + std::to_string(tally.tried) + "\n";
    }
  }
  EXPECT_GE(passed, kLeastPressPassShare * tried)
      << condition.name << "\n" << rates;
}

INSTANTIATE_TEST_SUITE_P(Conditions, AdaptiveLearningTest, testing::ValuesIn(kConditions),
                         [](const testing::TestParamInfo<Condition>& condition) { return std::string(condition.param.name); });

// The table of pass rates for both analyses, for reading rather than for
// judging: --gtest_also_run_disabled_tests --gtest_filter='*PassRates*'.
// With VANTREL_CORPUS_FAILURES=1 every failing button is reported with its
// log; VANTREL_CORPUS_BUTTONS=N tries N buttons of each family.
TEST_P(AdaptiveLearningTest, DISABLED_PrintsPassRatesOfBothAnalyses) {
  const Condition& condition = GetParam();
  const bool report = std::getenv("VANTREL_CORPUS_FAILURES") != nullptr;
  const char* buttons = std::getenv("VANTREL_CORPUS_BUTTONS");
  const int per_family = buttons != nullptr ? std::max(1, std::atoi(buttons)) : kButtonsPerFamily;
  std::printf("| %-20s | %-28s | %-5s | %9s | %9s |\n", "condition", "family", "press", "Adaptive=0", "Adaptive=1");
  // VANTREL_CORPUS_FAMILY=TEXT: only the families whose name holds TEXT.
  const char* only = std::getenv("VANTREL_CORPUS_FAMILY");
  const auto print = [&](const auto& all, Pressing pressing) {
    std::vector<Family> families;
    for (const Family family : all)
      if (only == nullptr || std::string(corpus::family_name(family)).find(only) != std::string::npos)
        families.push_back(family);
    if (families.empty()) return;
    const auto plain = run_corpus(condition, Analysis::Plain, false, per_family, families, pressing);
    const auto adaptive = run_corpus(condition, Analysis::Adaptive, report, per_family, families, pressing);
    for (const Family family : families)
      std::printf("| %-20s | %-28s | %-5s | %5d/%-4d | %5d/%-4d |\n", condition.name, corpus::family_name(family),
                  pressing == Pressing::Held ? "held" : "once", plain.at(family).passed, plain.at(family).tried,
                  adaptive.at(family).passed, adaptive.at(family).tried);
  };
  print(corpus::kFamilies, Pressing::Held);
  print(corpus::kPressFamilies, Pressing::Held);
  print(corpus::kPressFamilies, Pressing::Once);
}

// How the self-check judges right and wrong buttons, for reading: half the
// buttons of every family are learned by the plain analysis (so that some are
// wrong), and each learned button is checked as the adaptive analysis checks
// its own, against the press as captured, and replayed:
// --gtest_also_run_disabled_tests --gtest_filter='*SelfCheckJudges*'.
TEST_P(AdaptiveLearningTest, DISABLED_PrintsHowTheSelfCheckJudgesRightAndWrongButtons) {
  const Condition& condition = GetParam();
  const char* buttons = std::getenv("VANTREL_CORPUS_BUTTONS");
  const int per_family = buttons != nullptr ? std::max(1, std::atoi(buttons)) : kButtonsPerFamily;
  int wrong = 0, flagged_wrong = 0, right = 0, quiet_right = 0;
  static TimingSequence played = fixed_timings(kMaxTimings);
  static std::uint32_t envelope_us[kMaxTimings];
  static char bits[kLongCodeSize];
  static char repeat_bits[kLongCodeSize];
  const auto judge = [&](const auto& families, Pressing pressing) {
    for (const Family family : families) {
      std::mt19937 random(static_cast<std::uint32_t>(family) * 7919u + 17u);
      for (int n = 0; n < per_family; ++n) {
        const SampleButton button = corpus::make_button(family, random);
        const Pressing press = corpus::sends_once(family) ? Pressing::Once : pressing;
        std::string why;
        const bool plain = n % 2 == 0;
        const auto seed = 1000u + static_cast<unsigned>(n);
        const bool replays =
            learns_and_replays(button, condition, plain ? Analysis::Plain : Analysis::Adaptive, seed, why, press);
        if (button_count() != 1) continue;
        const std::string code = button_table.codes[0];
        const std::string repeat = window->text(control::kRepeatCode);
        const auto clock = static_cast<std::int32_t>(window->get_number(control::kDataClock));
        // The press as the adaptive analysis sees it, after its glitch filter:
        // the same capture again (the same seed), learned adaptively.
        if (plain) learns_and_replays(button, condition, Analysis::Adaptive, seed, why, press);
        std::uint32_t count = 0;
        std::uint32_t start = 0;
        const std::uint8_t* const envelope = last_capture.envelope;
        const std::uint32_t captured = last_capture.count;
        while (start < captured && envelope[start] != kLight) ++start;
        for (std::uint32_t i = start; i < captured && count < kMaxTimings; ++i) {
          if (i + 1 == captured || envelope[i + 1] != envelope[i]) {
            envelope_us[count++] = static_cast<std::uint32_t>(std::lround((i + 1 - start) * 1e6 / samples_per_second));
            start = i + 1;
          }
        }
        // The first press of two marks or more, from its first mark, as the analysis takes it.
        static Press presses[64];
        const PressParting parting = part_presses(std::span(envelope_us, count), presses);
        std::uint32_t first = 0;
        while (first < parting.count && presses[first].end - presses[first].first < 3) ++first;
        if (first == parting.count) continue;
        const Press& taken = presses[first];
        const std::span<const std::uint32_t> press_us(envelope_us + taken.first, taken.end - taken.first);
        static std::uint32_t scratch[2048];
        const ReceiverSkew skew =
            condition.demodulating ? estimate_receiver_skew(press_us, scratch) : ReceiverSkew{0, false, 0, 0};
        static float skew_at[kMaxTimings];
        skew_at_entries(press_us, skew, skew_at);
        if (expand_long_code(code.c_str(), "", "", bits, sizeof bits) < 0) continue;
        if (expand_long_code(repeat.c_str(), "", "", repeat_bits, sizeof repeat_bits) < 0) repeat_bits[0] = '\0';
        // As many copies as the remote sent frames, as the analysis checks its own.
        const std::int32_t copies =
            press == Pressing::Once ? 1 : std::max<std::int32_t>(1, last_capture.report.frame_count);
        const PressSkew allowed =
            skew.the_receivers ? PressSkew{skew.skew, skew.spread, std::span(skew_at, press_us.size())} : PressSkew{};
        const TimingDeviation check = check_button(bits, repeat_bits, copies, clock, samples_per_second, press_us,
                                                   press == Pressing::Once, played, allowed);
        if (replays) {
          ++right;
          quiet_right += check.within ? 1 : 0;
        } else {
          ++wrong;
          flagged_wrong += check.within ? 0 : 1;
        }
        if (replays != check.within && std::getenv("VANTREL_CORPUS_FAILURES") != nullptr)
          std::printf("%s button %d (%s, %s): %s; self-check %u marks for %u, worst %0.0f us (%0.1f %%) at entry %d\n%s\n",
                      corpus::family_name(family), n, plain ? "plain" : "adaptive",
                      press == Pressing::Once ? "once" : "held", replays ? "right but flagged" : "wrong but quiet",
                      check.actual_marks, check.expected_marks, check.worst_us, check.worst_percent, check.worst_index,
                      why.c_str());
        if (replays != check.within && std::getenv("VANTREL_CORPUS_FAILURES") != nullptr) {
          std::printf("code: %s (%d baud), receiver skew %0.0f us%s\nplayed:", code.c_str(), clock, skew.skew,
                      skew.the_receivers ? "" : " (not the receiver's)");
          for (std::uint32_t i = 0; i < std::min<std::uint32_t>(played.count(), 24); ++i) std::printf(" %u", played.durations_us[i]);
          std::printf("\ncaptured:");
          for (std::size_t i = 0; i < std::min<std::size_t>(press_us.size(), 24); ++i) std::printf(" %u", press_us[i]);
          std::printf("\n");
        }
      }
    }
  };
  judge(corpus::kFamilies, Pressing::Held);
  judge(corpus::kPressFamilies, Pressing::Held);
  judge(corpus::kPressFamilies, Pressing::Once);
  std::printf("| %-20s | wrong flagged %4d/%-4d | right quiet %4d/%-4d |\n", condition.name, flagged_wrong, wrong,
              quiet_right, right);
}

}  // namespace
