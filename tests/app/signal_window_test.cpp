// The signal window opened from the main window, on the headless backend with
// the simulated adapter: the series it hands its view against the capture,
// the code and the virtual LED, which capture lies behind which button, and
// its zoom buttons.
#include <memory>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "app/signal_window.h"
#include "app/virtual_remote.h"
#include "capture/analysis_report.h"
#include "main_window_fixture.h"
#include "signal/code_layout.h"
#include "signal/envelope.h"
#include "sim/sample_remotes.h"
#include "text/cp1251.h"

namespace sc = signal_control;
using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

int lane_index(const SignalPicture& picture, LaneLook look) {
  for (int i = 0; i < picture.lane_count(); ++i)
    if (picture.lane_info(i).look == look) return i;
  return -1;
}

std::vector<LaneLook> looks_of(const SignalPicture& picture) {
  std::vector<LaneLook> looks;
  for (int i = 0; i < picture.lane_count(); ++i) looks.push_back(picture.lane_info(i).look);
  return looks;
}

// The marks of a lane within span, as the view reads them.
std::vector<LevelRun> marks_of(const SignalPicture& picture, LaneLook look, TimeSpan span) {
  const int lane = lane_index(picture, look);
  std::vector<LevelRun> runs(lane < 0 ? 0 : picture.runs_in(lane, span, {}));
  if (lane >= 0) picture.runs_in(lane, span, runs);
  std::vector<LevelRun> marks;
  for (const LevelRun& run : runs)
    if (run.light) marks.push_back(run);
  return marks;
}

// The light runs of samples, as start sample and length.
std::vector<std::pair<std::size_t, std::size_t>> light_runs(const std::uint8_t* samples, std::size_t count) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < count; ++i) {
    if (samples[i] != 0) continue;
    const std::size_t start = i;
    while (i < count && samples[i] == 0) ++i;
    runs.emplace_back(start, i - start);
  }
  return runs;
}

class SignalWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    write_file("vantrel.ini", read_file(source_path("config/vantrel.ini")));
  }
  void TearDown() override {
    set_replay_source(nullptr);
    MainWindowTest::TearDown();
  }

  void learn(const char* sample) {
    if (sample != nullptr)
      sim_hold(*find_sample_button(sample), 20000);
    else
      sim_release();
    window().click(control::kRead);
    ASSERT_TRUE(system_.pump_until([] { return !capture_running(); }));
  }

  // Opens the signal window on the selected button and runs look inside it.
  void in_signal_window(const std::function<void(HeadlessDialog&, HeadlessSignalView&)>& look) {
    bool looked = false;
    system_.on_next_modal([&](HeadlessDialog& dialog) {
      HeadlessSignalView* view = dialog.signal_view(sc::kView);
      ASSERT_NE(view, nullptr);
      ASSERT_NE(view->picture(), nullptr);
      look(dialog, *view);
      looked = true;
    });
    window().click(control::kSignal);
    EXPECT_TRUE(looked);
    EXPECT_EQ(system_.modal_history().back(), kSignalDialogId);
  }
};

}  // namespace

TEST_F(SignalWindowTest, TheSeriesHandedToTheViewAreTheCaptureTheCodeAndWhatTheLedSent) {
  auto remote_handler = std::make_unique<VirtualRemoteHandler>(SimConfig{}, nullptr);  // the replay's source
  open_main_window();
  HeadlessDialog& remote = system_.open(kVirtualRemoteTemplate, *remote_handler);
  learn("nec-volume-up");
  ASSERT_EQ(button_count(), 1);
  window().type(control::kPacketCount, "2");
  window().click(control::kPlay);

  in_signal_window([&](HeadlessDialog& dialog, HeadlessSignalView& view) {
    const SignalPicture& picture = *view.picture();
    EXPECT_EQ(looks_of(picture), (std::vector<LaneLook>{LaneLook::Capture, LaneLook::Envelope, LaneLook::Bits,
                                                         LaneLook::Code, LaneLook::Replay}));
    const double us_per_sample = 1e6 / last_capture.report.samples_per_second;
    const TimeSpan all = picture.extent();

    // The capture and its envelope: every light run of the samples, in place.
    for (auto [look, samples] : {std::pair{LaneLook::Capture, last_capture.samples},
                                 std::pair{LaneLook::Envelope, last_capture.envelope}}) {
      const auto expected = light_runs(samples, last_capture.count);
      const auto marks = marks_of(picture, look, all);
      ASSERT_EQ(marks.size(), expected.size());
      for (std::size_t i = 0; i < marks.size(); ++i) {
        ASSERT_NEAR(marks[i].start_us, static_cast<double>(expected[i].first) * us_per_sample, 1e-6) << "mark " << i;
        ASSERT_NEAR(marks[i].end_us - marks[i].start_us, static_cast<double>(expected[i].second) * us_per_sample, 1e-6) << "mark " << i;
      }
    }

    // The code as the play command lays it out, from the key frame's first sample on.
    char code[1024];
    get_button_code(0, code, sizeof code);
    static TimingSequence played;
    ASSERT_TRUE(lay_out_bits(code, static_cast<std::int32_t>(window().get_number(control::kDataClock)),
                             samples_per_second, kCopyPauseMs, played));
    const auto code_marks = marks_of(picture, LaneLook::Code, all);
    ASSERT_EQ(code_marks.size(), timing_mark_count(timing_entries(played)));
    const double key_start = last_capture.report.frames[last_capture.report.key_frame].first_sample * us_per_sample;
    EXPECT_NEAR(code_marks[0].start_us, key_start, 1e-6);
    double at = key_start;
    for (std::uint32_t i = 0; i < played.count(); i += 2) {
      EXPECT_NEAR(code_marks[i / 2].start_us, at, 1e-6) << "mark " << i / 2;
      at += played.durations_us[i] + (i + 1 < played.count() ? played.durations_us[i + 1] : 0);
    }
    // Each code mark lies on a mark of the envelope.
    const auto envelope_marks = marks_of(picture, LaneLook::Envelope, {key_start, key_start + 70000});
    ASSERT_GE(envelope_marks.size(), code_marks.size());
    for (std::size_t i = 0; i < code_marks.size(); ++i)
      EXPECT_NEAR(code_marks[i].start_us, envelope_marks[i].start_us, 60) << "mark " << i;

    // The key and then its repeat frame went to the LED (the adaptive analysis
    // plays a held button so), the key from the code's first mark on.
    static TimingSequence repeat;
    ASSERT_TRUE(lay_out_bits(window().text(control::kRepeatCode).c_str(),
                             static_cast<std::int32_t>(window().get_number(control::kDataClock)), samples_per_second,
                             kCopyPauseMs, repeat));
    const auto sent = marks_of(picture, LaneLook::Replay, all);
    EXPECT_EQ(sent.size(), code_marks.size() + timing_mark_count(timing_entries(repeat)));
    EXPECT_NEAR(sent[0].start_us, key_start, 1e-6);

    EXPECT_DOUBLE_EQ(view.shown_span().first_us, picture.opening_span().first_us);
    const std::string summary = cp1251_to_utf8(dialog.text(sc::kSummary));
    EXPECT_NE(summary.find("\"New IR key\""), std::string::npos) << summary;
    EXPECT_NE(cp1251_to_utf8(dialog.text(sc::kCodeCheck)).find("Самопроверка кода: в допуске"), std::string::npos);
    EXPECT_NE(cp1251_to_utf8(dialog.text(sc::kReplayCheck)).find("Светодиод против захвата: в допуске"),
              std::string::npos)
        << cp1251_to_utf8(dialog.text(sc::kReplayCheck));
  });
  // The virtual remote window still shows the sending that the signal window took first.
  remote.click(remote_control::kRefresh);
  EXPECT_EQ(cp1251_to_utf8(remote.text(remote_control::kLedMarks)), "Меток: 36");
}

TEST_F(SignalWindowTest, TheCaptureLiesBehindTheButtonItLearnedAndBehindNoOther) {
  HeadlessDialog& w = open_main_window();
  auto shows_capture = [&](int selected) {
    bool capture = false;
    w.choose(control::kButtonList, selected);
    in_signal_window([&](HeadlessDialog&, HeadlessSignalView& view) {
      capture = lane_index(*view.picture(), LaneLook::Capture) >= 0;
      EXPECT_EQ(lane_index(*view.picture(), LaneLook::Code) >= 0, selected >= 0);
    });
    return capture;
  };
  add_buttons(1);
  w.type(control::kButtonCode, "1010001");
  w.click(control::kSetCode);
  learn("rc5-power");
  ASSERT_EQ(button_count(), 2);
  EXPECT_TRUE(shows_capture(1));
  EXPECT_FALSE(shows_capture(0)) << "the button added by hand has no capture behind it";

  w.choose(control::kButtonList, 0);
  w.click(control::kDelete);
  EXPECT_TRUE(shows_capture(0)) << "the learned button moved up, and its capture with it";

  // The self-check describes the code as it was learned; an edited code is compared by the picture.
  auto code_check = [&] {
    std::string check;
    in_signal_window([&](HeadlessDialog& dialog, HeadlessSignalView&) { check = dialog.text(sc::kCodeCheck); });
    return cp1251_to_utf8(check);
  };
  EXPECT_EQ(code_check().rfind("Самопроверка кода: в допуске", 0), 0u);
  std::string edited = w.text(control::kButtonCode);
  edited[edited.find("10")] = '0';  // a mark a bit shorter
  w.type(control::kButtonCode, edited);
  w.click(control::kSetCode);
  EXPECT_EQ(code_check().rfind("Код против захвата: ", 0), 0u);

  // A capture that learned nothing is shown with whatever is selected, to see why.
  learn(nullptr);
  ASSERT_EQ(button_count(), 1);
  EXPECT_TRUE(shows_capture(0));
  EXPECT_TRUE(shows_capture(-1));
}

TEST_F(SignalWindowTest, ButtonsShowAllTheSignalZoomAndGoBackToThePacket) {
  open_main_window();
  learn("sony-power");
  in_signal_window([&](HeadlessDialog& dialog, HeadlessSignalView& view) {
    const SignalPicture& picture = *view.picture();
    dialog.click(sc::kWhole);
    EXPECT_DOUBLE_EQ(view.shown_span().first_us, picture.extent().first_us);
    EXPECT_DOUBLE_EQ(view.shown_span().last_us, picture.extent().last_us);
    dialog.click(sc::kZoomIn);
    EXPECT_NEAR(view.shown_span().length_us(), picture.extent().length_us() / 2, 1e-6);
    dialog.click(sc::kOpening);
    EXPECT_DOUBLE_EQ(view.shown_span().first_us, picture.opening_span().first_us);
    const double opening = view.shown_span().length_us();
    dialog.click(sc::kZoomOut);
    EXPECT_NEAR(view.shown_span().length_us(), 2 * opening, 1e-6);
    dialog.click(2);
    EXPECT_FALSE(dialog.is_open());
  });
}
