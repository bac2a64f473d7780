#include "formats/signal_frames.h"

#include <algorithm>

#include "signal/compare.h"
#include "signal/frame_split.h"

namespace {

struct FrameRange {
  std::size_t begin, end;  // entries [begin, end), with the gap at end - 1 when it has one
};

// The next frame from begin: up to and including the first long space.
FrameRange next_frame(std::span<const std::uint32_t> durations, std::size_t begin) {
  return {begin, frame_end(durations, begin, kFrameGapUs)};
}

void copy_frame(std::span<const std::uint32_t> durations, FrameRange range, std::uint32_t gap_us,
                TimingSequence& out) {
  out.clear();
  for (std::size_t i = range.begin; i < range.end; ++i)
    timing_append(out, timing_is_mark(static_cast<std::uint32_t>(i - range.begin)), durations[i]);
  if (out.count() % 2 == 1) timing_append(out, false, gap_us);
}

// The gap of a last frame that the recording cut off: what makes it as long,
// start to start, as the first frame is, else the first frame's own gap.
std::uint32_t gap_for(std::span<const std::uint32_t> durations, FrameRange first, FrameRange last) {
  const bool first_has_gap = (first.end - first.begin) % 2 == 0;
  if (!first_has_gap) return 0;
  std::uint64_t first_total = 0, last_total = 0;
  for (std::size_t i = first.begin; i < first.end; ++i) first_total += durations[i];
  for (std::size_t i = last.begin; i < last.end; ++i) last_total += durations[i];
  if (first_total > last_total && first_total - last_total >= kFrameGapUs)
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(first_total - last_total, UINT32_MAX));
  return durations[first.end - 1];
}

}  // namespace

bool signal_from_recording(std::span<const std::uint32_t> durations_us, double carrier_hz, double duty, Signal& out) {
  signal_clear(out);
  out.carrier_hz = carrier_hz;
  out.duty = duty;
  if (durations_us.empty()) return false;
  const FrameRange first = next_frame(durations_us, 0);
  copy_frame(durations_us, first, 0, out.intro);
  out.repeat = out.intro;
  if (first.end >= durations_us.size()) return true;
  const FrameRange second = next_frame(durations_us, first.end);
  TimingSequence& repeat = out.repeat;
  copy_frame(durations_us, second, gap_for(durations_us, first, second), repeat);
  const TimingDeviation deviation =
      compare_timings(without_final_gap(timing_entries(out.intro)), without_final_gap(timing_entries(repeat)),
                      kReceiverTolerance);
  if (deviation.within) out.repeat = out.intro;
  return true;
}
