#include "view/signal_picture.h"

#include <string>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "signal/code_layout.h"
#include "signal/timing.h"
#include "text/cp1251.h"
#include "windowing/display_language.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;
// Marks of the capture tried as the start of the code, when the analysis left no frames.
constexpr std::size_t kAlignmentCandidates = 512;
// The opening span shows this share of its stretch more on either side.
constexpr double kOpeningMargin = 0.04;

const char* lane_name(LaneLook look) {
  switch (look) {
    case LaneLook::Capture:
      return "Приёмник"_cp1251;
    case LaneLook::Envelope:
      return "Огибающая"_cp1251;
    case LaneLook::Bits:
      return "Биты"_cp1251;
    case LaneLook::Code:
      return "Код"_cp1251;
    case LaneLook::Replay:
      return "Светодиод"_cp1251;
  }
  return "";
}

void add_lane(std::vector<SignalLane>& lanes, LaneLook look, SignalLane&& lane) {
  if (lane.end_tick == 0) return;
  lane.info = {lane_name(look), look};
  lanes.push_back(std::move(lane));
}

std::uint32_t whole_us(double us) {
  if (!(us > 0)) return 0;
  return us >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(std::lround(us));
}

// The lengths of up to count runs of lane from run first on.
std::vector<std::uint32_t> run_lengths(const SignalLane& lane, std::size_t first, std::size_t count) {
  std::vector<std::uint32_t> lengths;
  const std::size_t end = std::min(lane_run_count(lane), first + count);
  for (std::size_t i = first; i < end; ++i) {
    const LevelRun run = lane_run(lane, i);
    lengths.push_back(whole_us(run.end_us - run.start_us));
  }
  return lengths;
}

// How far the worst entry misses, against what it is allowed.
double miss_share(const TimingDeviation& deviation, std::span<const std::uint32_t> expected) {
  if (deviation.worst_index < 0) return INFINITY;
  const double want = expected[static_cast<std::size_t>(deviation.worst_index)];
  return deviation.worst_us / std::max(kReceiverTolerance.fraction * want, kReceiverTolerance.slack_us);
}

// The run of the envelope where frame, laid over it, fits best: each light run
// that follows a pause at least as long as the frame's longest space is tried
// (and the first light run, which may follow the start of the capture).
std::size_t best_fitting_run(const SignalLane& envelope, std::span<const std::uint32_t> frame) {
  std::uint32_t longest_space = 0;
  for (std::size_t i = 1; i < frame.size(); i += 2) longest_space = std::max(longest_space, frame[i]);
  const std::size_t runs = lane_run_count(envelope);
  std::size_t best = runs;
  double best_share = INFINITY;
  std::size_t tried = 0;
  bool first_light = true;
  for (std::size_t r = 0; r + frame.size() <= runs && tried < kAlignmentCandidates; ++r) {
    const LevelRun run = lane_run(envelope, r);
    if (!run.light) continue;
    const bool after_pause = first_light || whole_us(run.start_us - lane_run(envelope, r - 1).start_us) >= longest_space;
    first_light = false;
    if (!after_pause) continue;
    ++tried;
    const std::vector<std::uint32_t> captured = run_lengths(envelope, r, frame.size());
    const double share = miss_share(compare_timings(captured, frame, kReceiverTolerance), captured);
    if (share < best_share) {
      best_share = share;
      best = r;
    }
  }
  return best;
}

// Where an entry of timings laid out from start_us lies.
TimeSpan entry_span(std::span<const std::uint32_t> timings, std::size_t index, double start_us) {
  double at = start_us;
  for (std::size_t i = 0; i < index && i < timings.size(); ++i) at += timings[i];
  return {at, at + (index < timings.size() ? timings[index] : 0)};
}

void describe_worst(const TimingDeviation& deviation, char* text, std::size_t size) {
  char length[32];
  format_duration(deviation.worst_us, length, sizeof length);
  const std::string kind =
      shown_form(timing_is_mark(static_cast<std::uint32_t>(deviation.worst_index)) ? "метка"_cp1251 : "пауза"_cp1251);
  const int written =
      deviation.expected_marks == deviation.actual_marks
          ? 0
          : std::snprintf(text, size, "%s %u %s %u; ", shown_form("меток"_cp1251).c_str(), deviation.actual_marks,
                          shown_form("вместо"_cp1251).c_str(), deviation.expected_marks);
  std::snprintf(text + written, size - static_cast<std::size_t>(written), "%s: %s %d, %s (%.1f %%)",
                shown_form("хуже всего"_cp1251).c_str(), kind.c_str(), deviation.worst_index / 2 + 1, length,
                deviation.worst_percent);
}

TimeSpan with_margin(TimeSpan span) {
  const double margin = kOpeningMargin * span.length_us();
  return {span.first_us - margin, span.last_us + margin};
}

}  // namespace

int SignalPictureModel::lane_count() const { return static_cast<int>(lanes_.size()); }

LaneInfo SignalPictureModel::lane_info(int lane) const { return lanes_[static_cast<std::size_t>(lane)].info; }

void SignalPictureModel::summarise(int lane, double first_us, double us_per_pixel,
                                   std::span<PixelSummary> columns) const {
  summarise_lane(lanes_[static_cast<std::size_t>(lane)], first_us, us_per_pixel, columns);
}

bool SignalPictureModel::run_at(int lane, double time_us, LevelRun& run) const {
  return lane_run_at(lanes_[static_cast<std::size_t>(lane)], time_us, run);
}

std::size_t SignalPictureModel::runs_in(int lane, TimeSpan span, std::span<LevelRun> runs) const {
  return lane_runs_in(lanes_[static_cast<std::size_t>(lane)], span, runs);
}

int SignalPictureModel::mark_count() const { return static_cast<int>(marks_.size()); }

PictureMark SignalPictureModel::mark(int index) const {
  const StoredMark& stored = marks_[static_cast<std::size_t>(index)];
  PictureMark mark = stored.mark;
  mark.text = stored.text;
  return mark;
}

int SignalPictureModel::index_of(LaneLook look) const {
  for (std::size_t i = 0; i < lanes_.size(); ++i)
    if (lanes_[i].info.look == look) return static_cast<int>(i);
  return -1;
}

const SignalLane* SignalPictureModel::lane_of(LaneLook look) const {
  const int index = index_of(look);
  return index < 0 ? nullptr : &lanes_[static_cast<std::size_t>(index)];
}

void SignalPictureModel::add_mark(MarkKind kind, int lane, TimeSpan span, const char* text) {
  StoredMark stored{{kind, lane, span, nullptr}, {}};
  std::snprintf(stored.text, sizeof stored.text, "%s", text);
  marks_.push_back(stored);
}

void SignalPictureModel::mark_frames(const AnalysisReport& report, double us_per_sample) {
  const std::int32_t frames = std::min(report.frame_count, kReportedFrameCapacity);
  auto group_of = [&](std::int32_t frame) { return frame >= 0 && frame < frames ? report.frames[frame].group : -1; };
  const std::int32_t key_group = group_of(report.key_frame);
  const std::int32_t repeat_group = group_of(report.repeat_frame);
  for (std::int32_t f = 0; f < frames; ++f) {
    const CapturedFrame& frame = report.frames[f];
    const TimeSpan span{frame.first_sample * us_per_sample, frame.end_sample * us_per_sample};
    if (f == report.key_frame)
      add_mark(MarkKind::KeyFrame, -1, span, "ключ"_cp1251);
    else if (f == report.repeat_frame)
      add_mark(MarkKind::RepeatFrame, -1, span, "повтор"_cp1251);
    else if (frame.group >= 0 && (frame.group == key_group || frame.group == repeat_group))
      add_mark(MarkKind::Frame, -1, span, "");
  }
}

void SignalPictureModel::mark_worst(const OverlayCheck& check, LaneLook look, std::span<const std::uint32_t> timings,
                                    double start_us) {
  if (!check.compared || check.deviation.worst_index < 0) return;
  char text[sizeof(StoredMark::text)];
  describe_worst(check.deviation, text, sizeof text);
  add_mark(MarkKind::Worst, index_of(look),
           entry_span(timings, static_cast<std::size_t>(check.deviation.worst_index), start_us), text);
}

void SignalPictureModel::settle_spans(const TimeSpan* overlay_span) {
  extent_ = {0, 0};
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const SignalLane& lane = lanes_[i];
    extent_.first_us = i == 0 ? lane.start_us : std::min(extent_.first_us, lane.start_us);
    extent_.last_us = i == 0 ? lane_end_us(lane) : std::max(extent_.last_us, lane_end_us(lane));
  }
  TimeSpan opening = extent_;
  const auto key = std::find_if(marks_.begin(), marks_.end(),
                                [](const StoredMark& m) { return m.mark.kind == MarkKind::KeyFrame; });
  if (key != marks_.end())
    opening = with_margin(key->mark.span);
  else if (overlay_span != nullptr)
    opening = with_margin(*overlay_span);
  opening_ = kept_within(opening, extent_);
}

void build_picture(const PictureSources& sources, SignalPictureModel& out) {
  out.lanes_.clear();
  out.marks_.clear();
  out.code_check = {};
  out.replay_check = {};

  const CaptureSources* capture = sources.capture;
  if (capture != nullptr && (capture->samples.empty() || !(capture->samples_per_second > 0))) capture = nullptr;
  const AnalysisReport* report = capture != nullptr ? capture->report : nullptr;
  const double us_per_sample = capture != nullptr ? kMicrosPerSecond / capture->samples_per_second : 0;

  SignalLane lane;
  if (capture != nullptr) {
    lane_from_samples(capture->samples, capture->samples_per_second, 0, lane);
    add_lane(out.lanes_, LaneLook::Capture, std::move(lane));
    lane_from_samples(capture->envelope, capture->samples_per_second, 0, lane);
    add_lane(out.lanes_, LaneLook::Envelope, std::move(lane));
    if (report != nullptr && report->samples_per_bit >= 1) {
      lane_of_bit_cells(capture->envelope, capture->samples_per_second, report->samples_per_bit,
                        report->adaptive ? CellRounding::AtLeastOne : CellRounding::Slicer, lane);
      add_lane(out.lanes_, LaneLook::Bits, std::move(lane));
    }
  }

  // The code as the play command lays out one copy, with the pause after it.
  const auto code = std::make_unique<TimingSequence>();
  const CodeSources* code_sources = sources.code;
  if (code_sources != nullptr &&
      !lay_out_bits(code_sources->bits, code_sources->data_clock, code_sources->samples_per_second, kCopyPauseMs,
                    *code))
    code_sources = nullptr;
  const std::span<const std::uint32_t> code_timings = timing_entries(*code);
  const std::span<const std::uint32_t> code_frame = without_final_gap(code_timings);
  const std::span<const std::uint32_t> overlay = code_sources != nullptr ? code_frame : sources.replay;

  // Where the code's first mark goes, and what the capture holds from there.
  double start_us = 0;
  std::vector<std::uint32_t> captured;
  const SignalLane* envelope = out.lane_of(LaneLook::Envelope);
  if (envelope != nullptr && !overlay.empty()) {
    const bool key_known = report != nullptr && report->key_frame >= 0 && report->key_frame < report->frame_count &&
                           report->key_frame < kReportedFrameCapacity;
    // Half a sample in, so that rounding cannot put the frame's first sample in the run before it.
    const std::size_t first_run =
        key_known ? lane_run_index_at(*envelope, (report->frames[report->key_frame].first_sample + 0.5) * us_per_sample)
                  : best_fitting_run(*envelope, overlay);
    if (first_run < lane_run_count(*envelope)) {
      start_us = lane_run(*envelope, first_run).start_us;
      captured = run_lengths(*envelope, first_run, overlay.size());
    }
  }

  if (code_sources != nullptr) {
    lane_from_timings(code_timings, start_us, lane);
    add_lane(out.lanes_, LaneLook::Code, std::move(lane));
    if (capture == nullptr) {
      lane_of_code_bits(code_sources->bits, code_sources->data_clock, code_sources->samples_per_second, start_us,
                        lane);
      add_lane(out.lanes_, LaneLook::Bits, std::move(lane));
    }
  }
  lane_from_timings(sources.replay, start_us, lane);
  add_lane(out.lanes_, LaneLook::Replay, std::move(lane));

  // How the code and the replay compare with what they lie over.
  if (code_sources != nullptr && capture != nullptr && sources.self_check != nullptr) {
    out.code_check = {true, true, *sources.self_check};
  } else if (code_sources != nullptr && !captured.empty()) {
    out.code_check = {true, false, compare_timings(captured, code_frame, kReceiverTolerance)};
  }
  const std::span<const std::uint32_t> replay_expected =
      !captured.empty() ? std::span<const std::uint32_t>(captured) : code_frame;
  if (!sources.replay.empty() && !replay_expected.empty() && code_sources != nullptr) {
    const auto replay_frame = sources.replay.first(std::min(sources.replay.size(), replay_expected.size()));
    out.replay_check = {true, false, compare_timings(replay_expected, replay_frame, kReceiverTolerance)};
  }

  if (report != nullptr) out.mark_frames(*report, us_per_sample);
  out.mark_worst(out.code_check, LaneLook::Code, code_timings, start_us);
  out.mark_worst(out.replay_check, LaneLook::Replay, sources.replay, start_us);

  double overlay_us = 0;
  for (std::uint32_t duration : overlay) overlay_us += duration;
  const TimeSpan overlay_span{start_us, start_us + overlay_us};
  out.settle_spans(captured.empty() ? nullptr : &overlay_span);
}
