#include "capture/signal_analysis.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "capture/adaptive_analysis.h"
#include "capture/analysis_report.h"
#include "capture/analysis_steps.h"
#include "capture/edge_scan.h"
#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture/learn_result.h"
#include "model/activity_log.h"
#include "model/sample_store.h"
#include "model/settings.h"

std::int32_t whole_samples_per_second() {
  const float rate = samples_per_second;
  if (!(rate > 0.0f)) return 0;  // also NaN
  if (rate >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rate);
}

void estimate_within_rates(EdgeMode mode, std::int32_t rate, std::int32_t highest_hz, std::int32_t lowest_hz) {
  // A zero bound cannot be divided by: the estimate then sees no edge at all.
  if (highest_hz == 0 || lowest_hz == 0) {
    clear_clock_estimate();
    return;
  }
  estimate_clock(mode, rate / highest_hz, rate / lowest_hz);
}

void estimate_within_rates_of_edges(std::span<const std::uint32_t> edges, std::int32_t rate, std::int32_t highest_hz,
                                    std::int32_t lowest_hz) {
  if (highest_hz == 0 || lowest_hz == 0) {
    clear_clock_estimate();
    return;
  }
  estimate_clock_of_edges(edges, rate / highest_hz, rate / lowest_hz);
}

double estimate_carrier_and_log(const Settings& options) {
  estimate_within_rates(PulseStart, whole_samples_per_second(), options.FillerFreqMax, options.FillerFreqMin);
  return log_carrier_estimate(options);
}

double log_carrier_estimate(const Settings& options) {
  // The quotient is kept in single precision; its thousandfold is not rounded again.
  const float pause_s = static_cast<float>(longest_gap) / samples_per_second;
  const double pause_ms = static_cast<double>(pause_s) * 1000.0;
  const double filler = options.NoFill ? kNoFillCarrierHz : static_cast<double>(measured_frequency);
  log_format(" filler=%0.2f hz (~%d samples), pause=%0.3f millisec\r\n", filler, samples_per_period, pause_ms);
  return filler;
}

void log_learned_key(double filler, double clock, const char* key, const char* repeat_key) {
  log_append("--------------\r\n", kLogLineSize - 1);
  log_format("Filler=%0.2f\r\nDataClock=%0.2f\r\nKey=%s\r\nRepeat-Key=%s\r\n", filler, clock, key, repeat_key);
}

void keep_learned_key(double filler, double clock, const char* key, const char* repeat_key, LearnResult& out) {
  out.learned = true;
  out.filler = filler;
  out.data_clock = clock;
  std::snprintf(out.code, sizeof out.code, "%s", key);
  std::snprintf(out.repeat_code, sizeof out.repeat_code, "%s", repeat_key);
}

void remove_carrier() {
  const std::int64_t join_limit = static_cast<std::int64_t>(kBurstJoinPeriods) * samples_per_period;
  std::uint32_t fill_start = 0;
  // The fill of each edge ends at that edge, so it never reaches a pair not yet looked at.
  for_each_edge(PulseStart, [&](std::uint32_t i, std::int32_t gap) {
    if (gap > join_limit) {
      fill_start = i;
    } else {
      std::memset(SampleBuffer + fill_start, kLight, i - fill_start + 1);
      fill_start = i + 1;
    }
  });
}

LearnResult analyse_capture(const AnalysisInputs& inputs, AnalysisReport& report) {
  const Settings& options = inputs.settings;
  LearnResult result{};
  // Cleared in place: the worker's small stack has no room for a whole report.
  std::memset(&report, 0, sizeof report);
  report.analysed = true;
  report.samples_per_second = samples_per_second;
  report.key_frame = -1;
  report.repeat_frame = -1;
  if (options.Adaptive) {
    report.adaptive = true;
    analyse_capture_adaptively(inputs, result, report);
    return result;
  }
  const double filler = estimate_carrier_and_log(options);

  if (options.NoFill) samples_per_period = kNoFillCarrierPeriod;
  remove_carrier();

  estimate_within_rates(AnyChange, whole_samples_per_second(), options.BaudMax, options.BaudMin);
  if (!(measured_frequency >= 1.0f)) {  // also NaN
    log_append("No data found!\r\n", kLogLineSize - 1);
    return result;
  }
  const double clock = static_cast<double>(measured_frequency);
  log_format("main data clock=%0.2f baud (~%d samples)\r\n", clock, samples_per_period);
  report.samples_per_bit = samples_per_period;

  select_key(samples_per_period, options.PauseMin, inputs.affixes);
  if (key_text[0] == '\0') return result;

  log_learned_key(filler, clock, key_text, repeat_key_text);
  keep_learned_key(filler, clock, key_text, repeat_key_text, result);
  report.key_learned = true;
  return result;
}
