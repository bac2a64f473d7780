// The picture as an SVG file: well formed as xmllint reads it, one rectangle
// per mark of each lane, and a clear message when it cannot be written.
#include "view/svg_plot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "signal/envelope.h"
#include "support/test_env.h"
#include "view/signal_picture.h"

namespace {

constexpr double kRate = 700000;

// The light runs of a lane that lie in span.
long marks_in(const SignalPicture& picture, LaneLook look, TimeSpan span) {
  for (int lane = 0; lane < picture.lane_count(); ++lane) {
    if (picture.lane_info(lane).look != look) continue;
    std::vector<LevelRun> runs(100000);
    const std::size_t total = picture.runs_in(lane, span, runs);
    long marks = 0;
    for (std::size_t i = 0; i < total; ++i) marks += runs[i].light;
    return marks;
  }
  return 0;
}

class SvgPlotTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vantrel_test::run_shell("xmllint --version").ok) << "xmllint is missing: scripts/setup.sh installs it";
    // A capture of three frames with a carrier of 38 kHz in its marks, and a code over it.
    const std::vector<std::uint32_t> frame{900, 900, 1800, 900, 900, 1800, 900, 30000};
    envelope_.assign(static_cast<std::size_t>(kRate / 10), 128);
    std::size_t at = 3000;
    for (int copy = 0; copy < 3; ++copy) at = render_envelope(frame, kRate, envelope_, at);
    raw_ = envelope_;
    for (std::size_t i = 0; i < raw_.size(); ++i)
      if (raw_[i] == 0 && i % 18 >= 6) raw_[i] = 128;  // 38.9 kHz, a third of it light
    report_ = std::make_unique<AnalysisReport>();
    *report_ = {};
    report_->samples_per_bit = kRate * 900 / 1e6;
    report_->key_frame = report_->repeat_frame = -1;
    capture_ = {raw_, envelope_, kRate, report_.get()};
    code_ = {"1011011", 38000, 1111, kRate};
    PictureSources sources;
    sources.capture = &capture_;
    sources.code = &code_;
    build_picture(sources, picture_);
  }

  std::string path(const char* name) { return vantrel_test::scratch_dir() + "/" + name; }

  std::vector<std::uint8_t> envelope_, raw_;
  std::unique_ptr<AnalysisReport> report_;
  CaptureSources capture_{};
  CodeSources code_{};
  SignalPictureModel picture_;
};

TEST_F(SvgPlotTest, TheFileIsWellFormedWithOneRectanglePerMark) {
  const std::string file = path("capture.svg");
  for (const TimeSpan span : {picture_.extent(), picture_.opening_span(), TimeSpan{7000, 9000}}) {
    const Status saved = save_svg(picture_, span, "learned: Power", file.c_str());
    ASSERT_TRUE(saved) << saved.message();
    const vantrel_test::ShellOutput lint = vantrel_test::xml_problems(file);
    ASSERT_TRUE(lint.ok) << lint.text;
    for (auto [look, name] : {std::pair{LaneLook::Capture, "capture"}, std::pair{LaneLook::Envelope, "envelope"},
                              std::pair{LaneLook::Bits, "bits"}, std::pair{LaneLook::Code, "code"}}) {
      const long marks = marks_in(picture_, look, span);
      EXPECT_EQ(vantrel_test::xpath_count(file, vantrel_test::svg_lane_marks(name)), marks) << name << " over " << span.first_us << ".."
                                                            << span.last_us;
      if (look == LaneLook::Envelope && span.length_us() > 50000) {
        EXPECT_EQ(marks, 3 * 4);
      }
    }
    EXPECT_GE(vantrel_test::xpath_count(file, "//*[local-name()=\"g\"][@class=\"axis\"]/*[local-name()=\"text\"]"), 3) << "labelled ticks";
  }
}

TEST_F(SvgPlotTest, ATitleOfAnyBytesStaysWellFormed) {
  const std::string file = path("title.svg");
  ASSERT_TRUE(save_svg(picture_, picture_.extent(), "a <b> & \"c\" \xff\x01 \xd0\x9f", file.c_str()));
  const vantrel_test::ShellOutput lint = vantrel_test::xml_problems(file);
  EXPECT_TRUE(lint.ok) << lint.text;
}

TEST_F(SvgPlotTest, AFileThatCannotBeWrittenIsOneLine) {
  const Status saved = save_svg(picture_, picture_.extent(), "", path("no-such-folder/plot.svg").c_str());
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.message(), "cannot be written: No such file or directory");
}

}  // namespace
