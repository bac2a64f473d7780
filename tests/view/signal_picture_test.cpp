// The signal picture built from a capture, a code and a replay: which lanes it
// has, where the code and the replay lie over the capture, and what is marked.
#include "view/signal_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "signal/code_layout.h"
#include "signal/envelope.h"

namespace {

constexpr double kRate = 700000;
constexpr double kUnitUs = 900;
constexpr std::int32_t kDataClock = 1111;  // 1e6 / 900, as the DataClock field holds it
// One frame of a remote, in units of 900 us, mark first.
const std::vector<std::uint32_t> kFrame{900, 900, 1800, 900, 900, 1800, 900, 900, 900};
constexpr std::uint32_t kGapUs = 30000;

std::string code_bits() {
  char bits[64];
  timings_to_bits(kFrame, kUnitUs, bits, sizeof bits);
  return bits;
}

// The timings of mark and space entries from entry first on.
std::vector<std::uint32_t> tail_of(const std::vector<std::uint32_t>& timings, std::size_t first) {
  return {timings.begin() + static_cast<std::ptrdiff_t>(first), timings.end()};
}

// A capture's envelope: silence, then each burst followed by a gap.
struct Capture {
  std::vector<std::uint8_t> samples;
  std::vector<std::size_t> burst_starts;  // sample index of each burst's first mark
};

Capture capture_of(const std::vector<std::vector<std::uint32_t>>& bursts, double silence_us = 5000) {
  Capture capture;
  capture.samples.assign(static_cast<std::size_t>(kRate * 0.2), 128);
  std::size_t at = static_cast<std::size_t>(silence_us * kRate / 1e6);
  for (const auto& burst : bursts) {
    capture.burst_starts.push_back(at);
    std::vector<std::uint32_t> timings = burst;
    if (timings.size() % 2 == 1) timings.push_back(kGapUs);
    at = render_envelope(timings, kRate, capture.samples, at);
  }
  return capture;
}

double time_of(std::size_t sample) { return static_cast<double>(sample) * 1e6 / kRate; }

// The starts of count runs of a lane from the run at from_us on.
std::vector<double> run_starts(const SignalLane& lane, double from_us, std::size_t count) {
  std::vector<double> starts;
  for (std::size_t i = lane_run_index_at(lane, from_us); i < lane_run_count(lane) && starts.size() < count; ++i)
    starts.push_back(lane_run(lane, i).start_us);
  return starts;
}

class SignalPictureTest : public testing::Test {
 protected:
  void SetUp() override {
    report_ = std::make_unique<AnalysisReport>();
    *report_ = {};
    report_->analysed = true;
    report_->samples_per_second = static_cast<float>(kRate);
    report_->samples_per_bit = kRate * kUnitUs / 1e6;
    report_->key_frame = report_->repeat_frame = -1;
    bits_ = code_bits();
    code_ = {bits_.c_str(), 36000, kDataClock, kRate};
  }

  void build(const Capture* capture, std::span<const std::uint32_t> replay = {},
             const TimingDeviation* self_check = nullptr) {
    if (capture != nullptr) capture_ = {capture->samples, capture->samples, kRate, report_.get()};
    PictureSources sources;
    sources.capture = capture != nullptr ? &capture_ : nullptr;
    sources.code = &code_;
    sources.replay = replay;
    sources.self_check = self_check;
    build_picture(sources, picture_);
  }

  std::vector<LaneLook> looks() const {
    std::vector<LaneLook> looks;
    for (int i = 0; i < picture_.lane_count(); ++i) looks.push_back(picture_.lane_info(i).look);
    return looks;
  }

  std::vector<PictureMark> marks_of(MarkKind kind) const {
    std::vector<PictureMark> marks;
    for (int i = 0; i < picture_.mark_count(); ++i)
      if (picture_.mark(i).kind == kind) marks.push_back(picture_.mark(i));
    return marks;
  }

  std::unique_ptr<AnalysisReport> report_;
  std::string bits_;
  CodeSources code_{};
  CaptureSources capture_{};
  SignalPictureModel picture_;
};

TEST_F(SignalPictureTest, TheCodeLiesOverTheKeyFrameWithTheSelfChecksWorstEntryMarked) {
  const Capture capture = capture_of({kFrame, kFrame, kFrame});
  report_->frame_count = 3;
  for (int f = 0; f < 3; ++f) {
    const auto first = static_cast<std::uint32_t>(capture.burst_starts[static_cast<std::size_t>(f)]);
    report_->frames[f] = {first, first + 8000, first + 10000, 0};
  }
  report_->key_frame = 1;
  const TimingDeviation self_check{5, 5, 2, 40, 2.2, true};
  build(&capture, {}, &self_check);

  EXPECT_EQ(looks(), (std::vector<LaneLook>{LaneLook::Capture, LaneLook::Envelope, LaneLook::Bits, LaneLook::Code}));
  const double key_start = time_of(capture.burst_starts[1]);
  const SignalLane& code = *picture_.lane_of(LaneLook::Code);
  EXPECT_NEAR(code.start_us, key_start, 1e-6);
  EXPECT_TRUE(code.light_at_start);
  EXPECT_TRUE(picture_.code_check.from_self_check);

  const auto worst = marks_of(MarkKind::Worst);
  ASSERT_EQ(worst.size(), 1u);
  EXPECT_EQ(worst[0].lane, picture_.index_of(LaneLook::Code));
  const LevelRun third = lane_run(code, 2);  // entry 2, the long mark
  EXPECT_DOUBLE_EQ(worst[0].span.first_us, third.start_us);
  EXPECT_DOUBLE_EQ(worst[0].span.last_us, third.end_us);
  EXPECT_NE(std::string(worst[0].text).find("40"), std::string::npos);

  ASSERT_EQ(marks_of(MarkKind::KeyFrame).size(), 1u);
  EXPECT_EQ(marks_of(MarkKind::Frame).size(), 2u) << "the key's other frames are the same packet again";
  const TimeSpan opening = picture_.opening_span();
  EXPECT_LE(opening.first_us, key_start);
  EXPECT_GE(opening.last_us, key_start + 8000 / kRate * 1e6);
  EXPECT_LT(opening.length_us(), picture_.extent().length_us() / 4) << "around the chosen frame, not all of it";
}

TEST_F(SignalPictureTest, WithoutFramesTheCodeGoesWhereItFitsTheCaptureBest) {
  // The capture begins in the middle of a frame, and a different frame comes first.
  const std::vector<std::uint32_t> other{900, 900, 900, 900, 900, 900, 900, 900, 1800};
  const Capture capture = capture_of({tail_of(kFrame, 4), other, kFrame, kFrame});
  build(&capture);

  EXPECT_EQ(looks(), (std::vector<LaneLook>{LaneLook::Capture, LaneLook::Envelope, LaneLook::Bits, LaneLook::Code}));
  EXPECT_TRUE(marks_of(MarkKind::KeyFrame).empty());
  const SignalLane& code = *picture_.lane_of(LaneLook::Code);
  EXPECT_NEAR(code.start_us, time_of(capture.burst_starts[2]), 2);
  ASSERT_TRUE(picture_.code_check.compared);
  EXPECT_FALSE(picture_.code_check.from_self_check);
  EXPECT_TRUE(picture_.code_check.deviation.within);
  const std::vector<double> captured = run_starts(*picture_.lane_of(LaneLook::Envelope), code.start_us, kFrame.size());
  const std::vector<double> played = run_starts(code, code.start_us, kFrame.size());
  ASSERT_EQ(played.size(), captured.size());
  for (std::size_t i = 0; i < played.size(); ++i) EXPECT_NEAR(played[i], captured[i], 5) << "edge " << i;
}

TEST_F(SignalPictureTest, AButtonWithoutCaptureShowsItsCodeAndItsBitsAlone) {
  build(nullptr);
  EXPECT_EQ(looks(), (std::vector<LaneLook>{LaneLook::Code, LaneLook::Bits}));
  EXPECT_FALSE(picture_.code_check.compared);
  EXPECT_EQ(lane_run_count(*picture_.lane_of(LaneLook::Bits)), bits_.size());
  double frame_us = 0;
  for (std::uint32_t duration : kFrame) frame_us += duration;
  EXPECT_NEAR(picture_.extent().last_us, frame_us + kCopyPauseMs * 1000, 5) << "one copy and the pause after it";
}

TEST_F(SignalPictureTest, AReplayThatMissesTheCaptureIsComparedAndItsWorstEntryMarked) {
  const Capture capture = capture_of({kFrame, kFrame, kFrame});
  // Two copies whose long mark comes out 600 us long, the next space 100 us short.
  std::vector<std::uint32_t> sent = kFrame;
  sent[2] += 600;
  sent[3] -= 100;
  sent.push_back(kGapUs);
  sent.insert(sent.end(), sent.begin(), sent.end());
  build(&capture, sent);

  ASSERT_EQ(looks().back(), LaneLook::Replay);
  const SignalLane& replay = *picture_.lane_of(LaneLook::Replay);
  EXPECT_NEAR(replay.start_us, picture_.lane_of(LaneLook::Code)->start_us, 1e-9) << "first marks together";
  ASSERT_TRUE(picture_.replay_check.compared);
  EXPECT_FALSE(picture_.replay_check.deviation.within);
  EXPECT_EQ(picture_.replay_check.deviation.worst_index, 2) << "1800 us sent as 2400 misses most";
  const auto worst = marks_of(MarkKind::Worst);
  ASSERT_FALSE(worst.empty());
  EXPECT_EQ(worst.back().lane, picture_.index_of(LaneLook::Replay));
  EXPECT_DOUBLE_EQ(worst.back().span.first_us, lane_run(replay, 2).start_us);
}

TEST_F(SignalPictureTest, NothingToShowIsAnEmptyPicture) {
  code_.bits = "0000";
  build(nullptr);
  EXPECT_EQ(picture_.lane_count(), 0);
  EXPECT_EQ(picture_.mark_count(), 0);
  EXPECT_DOUBLE_EQ(picture_.extent().length_us(), 0);
}

}  // namespace
