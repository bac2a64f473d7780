#include "windowing/signal_view.h"

#include <string>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/cp1251.h"
#include "windowing/display_language.h"

namespace {

constexpr double kMicrosPerMilli = 1000.0;
constexpr double kMicrosPerSecond = 1e6;

// Decimals that show every tick of step apart, in the tick's unit.
int decimals_for(double step_in_unit) {
  int decimals = 0;
  while (decimals < 6 && step_in_unit * std::pow(10.0, decimals) < 0.999) ++decimals;
  return decimals;
}

// A light run's fill lets the lane's background show through.
constexpr double kLightFillOpacity = 0.31;

}  // namespace

Tint lane_tint(LaneLook look) {
  switch (look) {
    case LaneLook::Capture:
      return {0x505a64, kLightFillOpacity};
    case LaneLook::Envelope:
      return {0x286eaf, kLightFillOpacity};
    case LaneLook::Bits:
      return {0x7850a0, kLightFillOpacity};
    case LaneLook::Code:
      return {0xcd6e14, kLightFillOpacity};
    case LaneLook::Replay:
      return {0x2d8c41, kLightFillOpacity};
  }
  return {0, 1};
}

Tint mark_tint(MarkKind kind) {
  switch (kind) {
    case MarkKind::Frame:
      return {0x969696, 0.16};
    case MarkKind::KeyFrame:
      return {0xffd66e, 0.31};
    case MarkKind::RepeatFrame:
      return {0x82c3ff, 0.31};
    case MarkKind::Worst:
      return {0xe12828, 0.27};
  }
  return {0, 0};
}

TimeSpan kept_within(TimeSpan span, TimeSpan extent) {
  const double room = std::max(0.0, extent.length_us());
  double length = span.length_us();
  if (!(length >= kShortestSpanUs)) length = kShortestSpanUs;  // also NaN
  if (length > room) length = room;
  double first = std::isfinite(span.first_us) ? span.first_us : extent.first_us;
  first = std::clamp(first, extent.first_us, extent.last_us - length);
  return {first, first + length};
}

TimeSpan zoomed_span(TimeSpan shown, double anchor_us, double factor, TimeSpan extent) {
  if (!(factor > 0) || !std::isfinite(factor)) return kept_within(shown, extent);
  const double length = shown.length_us();
  const double share = length > 0 ? std::clamp((anchor_us - shown.first_us) / length, 0.0, 1.0) : 0.5;
  const double new_length = std::max(kShortestSpanUs, length * factor);
  const double first = anchor_us - share * new_length;
  return kept_within({first, first + new_length}, extent);
}

TimeSpan panned_span(TimeSpan shown, double delta_us, TimeSpan extent) {
  return kept_within({shown.first_us + delta_us, shown.last_us + delta_us}, extent);
}

AxisTicks axis_ticks(TimeSpan span, int max_ticks) {
  const double length = span.length_us();
  if (!(length > 0) || max_ticks < 1) return {span.first_us, 1, 0, false};
  const double rough = length / max_ticks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * power;
  for (double multiple : {1.0, 2.0, 5.0})
    if (multiple * power >= rough) {
      step = multiple * power;
      break;
    }
  const double first = std::ceil(span.first_us / step) * step;
  const int count = static_cast<int>(std::floor((span.last_us - first) / step + 1e-9)) + 1;
  return {first, step, std::max(0, count), step >= kMicrosPerMilli};
}

void format_tick(const AxisTicks& ticks, double time_us, char* text, std::size_t size) {
  const double scale = ticks.in_ms ? kMicrosPerMilli : 1.0;
  const int decimals = decimals_for(ticks.step_us / scale);
  double value = time_us / scale;
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;  // no "-0"
  std::snprintf(text, size, "%.*f %s", decimals, value, shown_form(ticks.in_ms ? "мс"_cp1251 : "мкс"_cp1251).c_str());
}

void format_duration(double us, char* text, std::size_t size) {
  if (us < 10 * kMicrosPerMilli)
    std::snprintf(text, size, "%.0f %s", us, shown_form("мкс"_cp1251).c_str());
  else if (us < kMicrosPerSecond)
    std::snprintf(text, size, "%.2f %s", us / kMicrosPerMilli, shown_form("мс"_cp1251).c_str());
  else
    std::snprintf(text, size, "%.3f %s", us / kMicrosPerSecond, shown_form("с"_cp1251).c_str());
}

void format_run(const LaneInfo& lane, const LevelRun& run, char* text, std::size_t size) {
  const std::string kind = shown_form(lane.look == LaneLook::Bits ? (run.light ? "бит 1"_cp1251 : "бит 0"_cp1251)
                                                                  : (run.light ? "метка"_cp1251 : "пауза"_cp1251));
  char length[32];
  format_duration(run.end_us - run.start_us, length, sizeof length);
  // The pieces in the language shown, then the phrase around them as one text:
  // its words ("from", "ms") are the phrase's, not words of their own.
  char phrase[160];
  std::snprintf(phrase, sizeof phrase, "%s: %s %s, с %.3f мс"_cp1251, shown_form(lane.name).c_str(), kind.c_str(),
                length, run.start_us / kMicrosPerMilli);
  std::snprintf(text, size, "%s", shown_form(phrase).c_str());
}
