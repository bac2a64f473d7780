#include "view/signal_lane.h"

#include <algorithm>
#include <cmath>

#include "signal/code_layout.h"
#include "signal/timing.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;

void clear_lane(SignalLane& lane, double start_us, double us_per_tick) {
  lane.start_us = start_us;
  lane.us_per_tick = us_per_tick;
  lane.end_tick = 0;
  lane.light_at_start = false;
  lane.boundaries.clear();
  lane.changes_through.clear();
}

// Level changes at the first count boundaries.
std::uint32_t changes_before(const SignalLane& lane, std::size_t count) {
  if (count == 0) return 0;
  return lane.changes_through.empty() ? static_cast<std::uint32_t>(count) : lane.changes_through[count - 1];
}

bool light_after(const SignalLane& lane, std::size_t boundaries_passed) {
  return lane.light_at_start != ((changes_before(lane, boundaries_passed) & 1) != 0);
}

double tick_us(const SignalLane& lane, double tick) { return lane.start_us + tick * lane.us_per_tick; }

double tick_of(const SignalLane& lane, double time_us) { return (time_us - lane.start_us) / lane.us_per_tick; }

// Boundaries at or before tick, searched from hint on (boundaries before hint are known to be so).
std::size_t passed_at(const SignalLane& lane, double tick, std::size_t hint) {
  const auto first = lane.boundaries.begin() + static_cast<std::ptrdiff_t>(hint);
  return static_cast<std::size_t>(
      std::upper_bound(first, lane.boundaries.end(), tick,
                       [](double t, std::uint32_t boundary) { return t < boundary; }) -
      lane.boundaries.begin());
}

// Boundaries strictly before tick.
std::size_t before(const SignalLane& lane, double tick, std::size_t hint) {
  const auto first = lane.boundaries.begin() + static_cast<std::ptrdiff_t>(hint);
  return static_cast<std::size_t>(
      std::lower_bound(first, lane.boundaries.end(), tick,
                       [](std::uint32_t boundary, double t) { return boundary < t; }) -
      lane.boundaries.begin());
}

// Appends a boundary at tick with the level that follows it.
void add_boundary(SignalLane& lane, std::uint32_t tick, bool light, bool& level, std::uint32_t& changes) {
  if (light != level) ++changes;
  level = light;
  lane.boundaries.push_back(tick);
  lane.changes_through.push_back(changes);
}

// Drops the change counts of a lane where every boundary changes the level.
void settle_changes(SignalLane& lane) {
  bool every_boundary_changes = true;
  for (std::size_t i = 0; i < lane.changes_through.size() && every_boundary_changes; ++i)
    every_boundary_changes = lane.changes_through[i] == i + 1;
  if (every_boundary_changes) lane.changes_through.clear();
}

}  // namespace

std::size_t lane_run_count(const SignalLane& lane) { return lane.end_tick == 0 ? 0 : lane.boundaries.size() + 1; }

LevelRun lane_run(const SignalLane& lane, std::size_t index) {
  const double start = index == 0 ? 0 : lane.boundaries[index - 1];
  const double end = index < lane.boundaries.size() ? lane.boundaries[index] : lane.end_tick;
  return {tick_us(lane, start), tick_us(lane, end), light_after(lane, index)};
}

double lane_end_us(const SignalLane& lane) { return tick_us(lane, lane.end_tick); }

void summarise_lane(const SignalLane& lane, double first_us, double us_per_pixel, std::span<PixelSummary> columns) {
  std::size_t hint = 0;
  const double end = lane.end_tick;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const double from = tick_of(lane, first_us + static_cast<double>(c) * us_per_pixel);
    const double to = tick_of(lane, first_us + static_cast<double>(c + 1) * us_per_pixel);
    if (lane.end_tick == 0 || to <= 0 || from >= end) {
      columns[c] = {false, false, 0, 0};
      continue;
    }
    const std::size_t passed = passed_at(lane, std::max(from, 0.0), std::min(hint, lane.boundaries.size()));
    const std::size_t inside_end = std::max(passed, before(lane, std::min(to, end), passed));
    const bool light = light_after(lane, passed);
    const std::uint32_t changes = changes_before(lane, inside_end) - changes_before(lane, passed);
    columns[c] = {light || changes > 0, !light || changes > 0, changes,
                  static_cast<std::uint32_t>(inside_end - passed)};
    hint = inside_end;
  }
}

std::size_t lane_run_index_at(const SignalLane& lane, double time_us) {
  const double tick = tick_of(lane, time_us);
  if (lane.end_tick == 0 || !(tick >= 0) || tick >= lane.end_tick) return lane_run_count(lane);
  return passed_at(lane, tick, 0);
}

bool lane_run_at(const SignalLane& lane, double time_us, LevelRun& run) {
  const std::size_t index = lane_run_index_at(lane, time_us);
  if (index >= lane_run_count(lane)) return false;
  run = lane_run(lane, index);
  return true;
}

std::size_t lane_runs_in(const SignalLane& lane, TimeSpan span, std::span<LevelRun> runs) {
  if (lane.end_tick == 0) return 0;
  const double from = tick_of(lane, span.first_us);
  const double to = tick_of(lane, span.last_us);
  if (to <= 0 || from >= lane.end_tick || !(to > from)) return 0;
  const std::size_t first = passed_at(lane, std::max(from, 0.0), 0);
  const std::size_t end = std::max(first, before(lane, std::min<double>(to, lane.end_tick), first)) + 1;
  for (std::size_t i = first; i < end && i - first < runs.size(); ++i) runs[i - first] = lane_run(lane, i);
  return end - first;
}

void lane_from_samples(std::span<const std::uint8_t> samples, double samples_per_second, double start_us,
                       SignalLane& out) {
  clear_lane(out, start_us, kMicrosPerSecond / samples_per_second);
  if (samples.empty() || !(samples_per_second > 0)) return;
  out.light_at_start = samples[0] == 0;
  bool light = out.light_at_start;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] == 0) == light) continue;
    light = !light;
    out.boundaries.push_back(static_cast<std::uint32_t>(i));
  }
  out.end_tick = static_cast<std::uint32_t>(samples.size());
}

void lane_from_timings(std::span<const std::uint32_t> durations_us, double start_us, SignalLane& out) {
  clear_lane(out, start_us, 1.0);
  std::uint64_t elapsed = 0;
  bool level = false;
  for (std::size_t i = 0; i < durations_us.size(); ++i) {
    const bool light = timing_is_mark(static_cast<std::uint32_t>(i));
    if (durations_us[i] == 0) continue;  // two entries of one level around it are one run
    if (elapsed >= UINT32_MAX - durations_us[i]) break;  // beyond any picture
    if (elapsed == 0)
      out.light_at_start = light;
    else if (light != level)
      out.boundaries.push_back(static_cast<std::uint32_t>(elapsed));
    level = light;
    elapsed += durations_us[i];
  }
  out.end_tick = static_cast<std::uint32_t>(elapsed);
}

void lane_of_bit_cells(std::span<const std::uint8_t> envelope, double samples_per_second, double samples_per_bit,
                       CellRounding rounding, SignalLane& out) {
  clear_lane(out, 0, kMicrosPerSecond / samples_per_second);
  if (envelope.empty() || !(samples_per_second > 0) || !(samples_per_bit >= 1)) return;
  const auto whole_bit = static_cast<std::int64_t>(samples_per_bit);
  bool level = false;
  std::uint32_t changes = 0;
  std::size_t run_start = 0;
  bool first_cell = true;
  for (std::size_t i = 1; i < envelope.size(); ++i) {
    const bool light = envelope[run_start] == 0;
    if ((envelope[i] == 0) == light) continue;
    const auto length = static_cast<std::int64_t>(i - run_start);
    const std::int64_t cells =
        rounding == CellRounding::Slicer
            ? (whole_bit / 2 + length - 1) / whole_bit
            : std::max<std::int64_t>(1, std::llround(static_cast<double>(length) / samples_per_bit));
    for (std::int64_t k = 0; k < cells; ++k) {
      const auto tick = static_cast<std::uint32_t>(run_start + static_cast<std::size_t>(length * k / cells));
      if (first_cell) {  // leading runs that gave no bit lend their time to it
        level = light;
        out.light_at_start = light;
        first_cell = false;
        continue;
      }
      add_boundary(out, tick, light, level, changes);
    }
    run_start = i;
  }
  out.end_tick = first_cell ? 0 : static_cast<std::uint32_t>(run_start);
  settle_changes(out);
}

void lane_of_code_bits(const char* bits, std::int32_t data_clock, double samples_per_second, double start_us,
                       SignalLane& out) {
  clear_lane(out, start_us, kMicrosPerSecond / samples_per_second);
  if (bits == nullptr || bits[0] == '\0' || data_clock <= 0 || !(samples_per_second > 0)) return;
  const PlayedBitSamples bit = played_bit_samples(samples_per_second, data_clock);
  bool level = bits[0] == '1';
  out.light_at_start = level;
  std::uint32_t changes = 0;
  double position = bit.first;
  for (const char* c = bits + 1; *c != '\0' && position < UINT32_MAX; ++c) {
    add_boundary(out, static_cast<std::uint32_t>(position), *c == '1', level, changes);
    position += bit.later;
  }
  out.end_tick = position < UINT32_MAX ? static_cast<std::uint32_t>(position) : UINT32_MAX;
  settle_changes(out);
}
