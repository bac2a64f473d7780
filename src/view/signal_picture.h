// The picture of a signal that the signal window and the plot files show: the
// last capture as sampled, its envelope and its bit cells with the frames the
// analysis found, a button's code laid out as the play command sends it over
// the capture, and what a playback sent. Built once from spans and values;
// every view of it afterwards reads summaries per pixel column.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "capture/analysis_report.h"
#include "signal/compare.h"
#include "view/signal_lane.h"
#include "windowing/signal_view.h"

struct CaptureSources {
  std::span<const std::uint8_t> samples;   // polarity normalised: 0 light
  std::span<const std::uint8_t> envelope;  // the same samples, carrier removed
  double samples_per_second;
  const AnalysisReport* report;  // the frames, the bit length, the self-check; null: none known
};

struct CodeSources {
  const char* bits;  // plain bits, prefix and suffix expanded
  std::int32_t filler;
  std::int32_t data_clock;
  double samples_per_second;  // the rate the play command lays it out at
};

struct PictureSources {
  const CaptureSources* capture = nullptr;  // null: no capture behind the code
  const CodeSources* code = nullptr;        // null: no code
  std::span<const std::uint32_t> replay;    // what a playback sent, as timings; empty: nothing
  // The analysis's own check of this very code (at this DataClock) against the
  // key frame; null when it checked none or another, and the picture compares.
  const TimingDeviation* self_check = nullptr;
};

// How a lane laid over the capture (or, without one, over the code) compares with it.
struct OverlayCheck {
  bool compared;         // there was something to compare it with
  bool from_self_check;  // the analysis's own self-check, not the picture's comparison
  TimingDeviation deviation;
};

class SignalPictureModel final : public SignalPicture {
 public:
  int lane_count() const override;
  LaneInfo lane_info(int lane) const override;
  TimeSpan extent() const override { return extent_; }
  TimeSpan opening_span() const override { return opening_; }
  void summarise(int lane, double first_us, double us_per_pixel, std::span<PixelSummary> columns) const override;
  bool run_at(int lane, double time_us, LevelRun& run) const override;
  std::size_t runs_in(int lane, TimeSpan span, std::span<LevelRun> runs) const override;
  int mark_count() const override;
  PictureMark mark(int index) const override;

  // The lane that looks so; null when the picture has none.
  const SignalLane* lane_of(LaneLook look) const;
  int index_of(LaneLook look) const;  // -1 when none

  OverlayCheck code_check{};
  OverlayCheck replay_check{};

 private:
  friend void build_picture(const PictureSources& sources, SignalPictureModel& out);
  struct StoredMark {
    PictureMark mark;
    char text[96];
  };
  void add_mark(MarkKind kind, int lane, TimeSpan span, const char* text);
  // The frames of the key and of the repeat key, the key frame and the repeat frame among them.
  void mark_frames(const AnalysisReport& report, double us_per_sample);
  // The worst entry of timings laid out from start_us on the lane that looks so.
  void mark_worst(const OverlayCheck& check, LaneLook look, std::span<const std::uint32_t> timings, double start_us);
  // All of every lane, and first around the key frame, or else the overlay where it lies, or else all.
  void settle_spans(const TimeSpan* overlay_span);
  std::vector<SignalLane> lanes_;
  std::vector<StoredMark> marks_;
  TimeSpan extent_{0, 0};
  TimeSpan opening_{0, 0};
};

// Rebuilds out from sources. The capture's lanes start at time 0 with its first
// sample; the code and the replay start with their first mark where the key
// frame starts (or, without frames, at the mark of the capture that they match
// best), and at 0 without a capture.
void build_picture(const PictureSources& sources, SignalPictureModel& out);
