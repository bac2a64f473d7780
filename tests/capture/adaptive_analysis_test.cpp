// The adaptive analysis on the simulated adapter: what it learns where the
// plain clock fits, and what it tells the user where no button can be learned.
#include <gtest/gtest.h>

#include <random>

#include <string>

#include "ac/ac_engine.h"
#include "app/ac_buttons.h"
#include "app/capture_worker.h"
#include "capture/analysis_report.h"
#include "capture/capture_run.h"
#include "capture_fixtures.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "app/remote_window.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "notation/long_code.h"
#include "port/machine_ops.h"
#include "sim/sample_remotes.h"
#include "signal/signal.h"
#include "sim/sim_adapter.h"

namespace {

using capture_test::CaptureWindowTest;
using vantrel_test::Analysis;

constexpr std::uint32_t kStartDelayUs = 20000;

class AdaptiveAnalysisTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    saved_machine_ = machine_ops;
    vantrel_test::load_shipped_settings(Analysis::Adaptive);
    samples_per_second = 700000.0f;
    install_simulated_adapter();
    sim_configure(SimConfig{});
    window().set_text(control::kFiller, "1");
    window().set_text(control::kDataClock, "2");
    window().set_text(control::kRepeatCode, "3");
  }
  void TearDown() override {
    sim_release();
    machine_ops = saved_machine_;
  }

  void capture() { capture_thread(window()); }

  // Nothing of a failed capture reaches the remote.
  void expect_nothing_learned() {
    EXPECT_EQ(button_count(), 0) << log();
    EXPECT_EQ(window().text(control::kFiller), "1");
    EXPECT_EQ(window().text(control::kDataClock), "2");
    EXPECT_EQ(window().text(control::kRepeatCode), "3");
    EXPECT_FALSE(last_capture.report.key_learned);
  }

  // A press of frames made of one mark and space pattern, each frame followed by a 40 ms pause.
  static void append_frames(TimingSequence& press, const std::vector<std::uint32_t>& frame, int copies) {
    for (int copy = 0; copy < copies; ++copy) {
      for (std::size_t i = 0; i < frame.size(); ++i) timing_append(press, i % 2 == 0, frame[i]);
      timing_append(press, false, 40000);
    }
  }

  MachineOps saved_machine_{};
};

TEST_F(AdaptiveAnalysisTest, WhereThePlainClockFitsItLearnsWhatThePlainAnalysisLearnsAndChecksIt) {
  const SampleButton& nec = *find_sample_button("nec-power");
  sim_hold(nec, kStartDelayUs);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  const std::string adaptive_log = log();
  const std::string adaptive_code = button_table.codes[0];
  const std::string adaptive_clock = window().text(control::kDataClock);
  const std::string adaptive_repeat = window().text(control::kRepeatCode);
  EXPECT_TRUE(last_capture.report.self_checked);
  EXPECT_FALSE(last_capture.report.self_check_failed);
  EXPECT_EQ(last_capture.report.key_frame, 0);
  EXPECT_GE(last_capture.report.repeat_frame, 1);
  EXPECT_GT(last_capture.report.frame_count, 10);
  EXPECT_NE(adaptive_log.find("disproportional repeat packet found\r\n"), std::string::npos);
  EXPECT_NE(adaptive_log.find("\r\nself-check: worst deviation "), std::string::npos) << adaptive_log;
  EXPECT_EQ(adaptive_log.find("WARNING"), std::string::npos);

  vantrel_test::load_shipped_settings(Analysis::Plain);
  clear_buttons();
  window().list_clear(control::kButtonList);
  sim_configure(SimConfig{});
  sim_hold(nec, kStartDelayUs);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  EXPECT_EQ(window().text(control::kDataClock), adaptive_clock);
  EXPECT_EQ(std::string(button_table.codes[0]), adaptive_code);
  EXPECT_EQ(window().text(control::kRepeatCode), adaptive_repeat);
  // The same lines, and the self-check's after them.
  const std::string plain_log = log();
  EXPECT_EQ(adaptive_log.substr(0, plain_log.size()), plain_log);
  EXPECT_EQ(plain_log.find("self-check"), std::string::npos);
}

TEST_F(AdaptiveAnalysisTest, NoiseAloneIsNamedAndLeavesTheRemoteAsItWas) {
  SimConfig config;
  config.noise = 0.01;  // a busy lamp, no remote
  sim_configure(config);
  capture();
  EXPECT_NE(log().find("adaptive: no frame repeats: the capture holds noise or interference, not a button\r\n"),
            std::string::npos)
      << log();
  expect_nothing_learned();

  sim_configure(SimConfig{});  // darkness
  capture();
  EXPECT_NE(log().find("No data found!\r\n"), std::string::npos) << log();
  expect_nothing_learned();
}

TEST_F(AdaptiveAnalysisTest, TwoButtonsInOneCaptureAreNamedAndNeitherIsLearned) {
  static TimingSequence press;
  press.clear();
  append_frames(press, {9000, 4500, 560, 560, 560, 1690, 560, 560, 560}, 5);
  append_frames(press, {9000, 4500, 560, 1690, 560, 560, 560, 1690, 560}, 5);
  sim_send(press, 38000, 0.33, kStartDelayUs, false);
  capture();
  EXPECT_NE(log().find("adaptive: two different signals in one capture (5 and 4 frames); press one button at a time\r\n"),
            std::string::npos)
      << log();
  expect_nothing_learned();
}

TEST_F(AdaptiveAnalysisTest, AFrameNoUnitCanExpressWithinACodeIsNamed) {
  // 500 marks of 200 or 300 us and spaces of 200, 300 or 400 us: only 100 us
  // units fit, about 2700 of them, in runs too short and too mixed for their
  // compact form to fit a code text either.
  std::mt19937 random(5);
  std::vector<std::uint32_t> frame;
  for (int i = 0; i < 500; ++i) {
    frame.push_back(random() % 2 == 0 ? 200 : 300);
    frame.push_back(static_cast<std::uint32_t>(100 * (2 + random() % 3)));
  }
  frame.push_back(300);
  static TimingSequence press;
  press.clear();
  append_frames(press, frame, 4);
  sim_send(press, 38000, 0.33, kStartDelayUs, false);
  capture();
  EXPECT_NE(log().find("adaptive: the frame of 1001 marks and spaces ("), std::string::npos) << log();
  EXPECT_NE(log().find(" characters even at "), std::string::npos);
  expect_nothing_learned();
}

// An air conditioner's state in two parts: a 9 ms lead, 35 bits, a 20 ms
// pause, 32 more bits, sent once however long the button is held.
TimingSequence two_part_press(std::uint32_t seed) {
  std::mt19937 random(seed);
  TimingSequence press{};
  const auto bits = [&](int count) {
    for (int i = 0; i < count; ++i) {
      timing_append(press, true, 560);
      timing_append(press, false, random() % 2 == 0 ? 560 : 1690);
    }
    timing_append(press, true, 560);
  };
  timing_append(press, true, 9000);
  timing_append(press, false, 4500);
  bits(35);
  timing_append(press, false, 20000);
  bits(32);
  return press;
}

TEST_F(AdaptiveAnalysisTest, APressThatDoesNotRepeatIsLearnedWholeAndPlaysOnce) {
  window().set_text(control::kPacketCount, "5");
  const TimingSequence press = two_part_press(1);
  sim_send(press, 38000, 0.33, kStartDelayUs, false);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  EXPECT_NE(log().find("the button sends its press once: learned whole, it plays once per Play (packet count 1) "
                       "unless the packet count is set again\r\n"),
            std::string::npos)
      << log();
  EXPECT_EQ(window().text(control::kPacketCount), "1");
  EXPECT_FALSE(last_capture.report.self_check_failed) << log();
  EXPECT_NE(log().find(" of 70\r\n"), std::string::npos) << "every mark of both parts is compared\n" << log();
  EXPECT_EQ(window().text(control::kRepeatCode), "");
}

// An air conditioner's 28-bit press has no pause inside it: its one-bit
// spaces are the widest jump between its kinds of space, and the runs of
// zeros between them (power off in heat) look like frames that repeat. The
// lead's space, longer still, shows that they are the press's bits: it is
// learned whole and reads back as the settings it was sent with.
TEST_F(AdaptiveAnalysisTest, AnAirConditionersPressWithoutPausesIsNotPartedAtItsBits) {
  const ac::Row* row = ac::find_row("LG");
  ASSERT_NE(row, nullptr);
  const ac::Settings settings{{"power", "off"}, {"mode", "heat"}, {"fan", "4"}};
  const auto state = ac::make_state(*row, settings);
  ASSERT_TRUE(state) << state.message();
  static Signal press;
  ASSERT_TRUE(ac::render(*state, press).ok());
  sim_send(press.intro, press.carrier_hz, 0.33, kStartDelayUs, false);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  EXPECT_TRUE(last_capture.report.self_checked) << log();
  EXPECT_FALSE(last_capture.report.self_check_failed) << log();
  EXPECT_EQ(window().text(control::kRepeatCode), "") << log();
  const auto reading = read_ac_button(remote_header_from_window(window()), button_table.codes[0]);
  ASSERT_TRUE(reading) << reading.message() << "\n" << log();
  ac::Reading sent;
  sent.state = *state;
  sent.settings = ac::settings_of(*state);
  EXPECT_EQ(ac::ac_line(*reading), ac::ac_line(sent)) << log();
}

// A held button whose frame has more marks and spaces than a code text has
// characters (520 bits of 200 us units) is learned whole in compact form.
TEST_F(AdaptiveAnalysisTest, AHeldFrameOfMoreThan1023MarksAndSpacesIsLearnedWhole) {
  std::mt19937 random(7);
  std::vector<std::uint32_t> frame;
  for (int bit = 0; bit < 520; ++bit) {
    frame.push_back(200);
    frame.push_back(random() % 2 == 0 ? 200 : 600);
  }
  frame.push_back(200);
  TimingSequence press{};
  append_frames(press, frame, 4);
  sim_send(press, 38000, 0.33, kStartDelayUs, false);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  static char bits[kLongCodeSize];
  ASSERT_GT(expand_long_code(button_table.codes[0], "", "", bits, sizeof bits), 1023);
  std::size_t marks = 0;
  for (std::size_t i = 0; bits[i] != '\0'; ++i) marks += bits[i] == '1' && (i == 0 || bits[i - 1] == '0') ? 1 : 0;
  EXPECT_EQ(marks, 521u) << "every mark of the frame\n" << log();
  EXPECT_FALSE(last_capture.report.self_check_failed) << log();
}

// What cannot be learned from one press gets a line that says what to do,
// and the remote stays as it was.
TEST_F(AdaptiveAnalysisTest, TwoDifferentPressesOrAPressCutOffAreNamedAndNothingIsLearned) {
  struct Case {
    const char* what;
    std::uint32_t start_us;
    bool two_buttons;
    const char* line;
  };
  const Case cases[] = {
      {"two buttons", kStartDelayUs, true, "adaptive: two different presses in one capture, at 0.02 s and 0.37 s; "
                                           "press only the button to learn, once, and try again\r\n"},
      {"cut off", 1400000, false, "adaptive: the press was cut off by the end of the capture; start the capture, "
                                  "then press the button once, and try again\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_configure(SimConfig{});
    clear_buttons();
    TimingSequence sent = two_part_press(1);
    if (c.two_buttons) {
      timing_append(sent, false, 200000);
      const TimingSequence other = two_part_press(2);
      for (std::uint32_t i = 0; i < other.count(); ++i) timing_append(sent, timing_is_mark(i), other.durations_us[i]);
    }
    sim_send(sent, 38000, 0.33, c.start_us, false);
    capture();
    EXPECT_NE(log().find(c.line), std::string::npos) << log();
    expect_nothing_learned();
  }
}

// The prefix is read when the key is expanded: one typed while the receiver
// is still being sampled lands in front of the key.
TEST_F(AdaptiveAnalysisTest, APrefixTypedWhileTheReceiverIsSampledLandsInFrontOfTheKey) {
  const SampleButton& nec = *find_sample_button("nec-power");
  sim_hold(nec, kStartDelayUs);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  const std::string untyped = button_table.codes[0];

  clear_buttons();
  static HeadlessDialog* typing_into = nullptr;
  static std::uint8_t (*read_port)(std::uint16_t) = nullptr;
  typing_into = &window();
  read_port = machine_ops.read_port;
  machine_ops.read_port = [](std::uint16_t port) {
    if (typing_into != nullptr) typing_into->set_text(control::kPrefix, "1");
    typing_into = nullptr;
    return read_port(port);
  };
  sim_hold(nec, kStartDelayUs);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  EXPECT_EQ(button_table.codes[0], "1" + untyped);
}

TEST_F(AdaptiveAnalysisTest, ACodeThatWouldNotPlayAsCapturedIsWarnedAbout) {
  // A prefix typed while the capture runs lands in front of the key.
  window().set_text(control::kPrefix, "1");
  sim_hold(*find_sample_button("rc5-power"), kStartDelayUs);
  capture();
  ASSERT_EQ(button_count(), 1) << log();
  EXPECT_NE(log().find("self-check: worst deviation 9"), std::string::npos) << log();  // the first mark, doubled
  EXPECT_NE(log().find("WARNING: this button will probably not work. Hold the remote closer to the receiver, hold "
                       "the button down longer, and try again.\r\n"),
            std::string::npos);
  EXPECT_TRUE(last_capture.report.self_check_failed);
}

}  // namespace
