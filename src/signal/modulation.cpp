#include "signal/modulation.h"

namespace {

constexpr double kLongestCarrierPeriodUs = 200;  // 5 kHz, below every infrared carrier
constexpr std::uint32_t kFewestCarrierPeriods = 4;

struct PeriodSums {
  double periods;  // samples from one pulse start to the next
  double light;    // light samples of those pulses
  std::uint32_t count;
};

// The pulses whose start lies between shortest and longest samples before the next one's.
PeriodSums sum_periods(std::span<const std::uint8_t> samples, double shortest, double longest) {
  PeriodSums sums{0, 0, 0};
  const std::size_t count = samples.size();
  std::size_t i = 0;
  while (i < count && samples[i] != 0) ++i;
  while (i < count) {
    const std::size_t pulse_start = i;
    while (i < count && samples[i] == 0) ++i;
    const std::size_t light = i - pulse_start;
    while (i < count && samples[i] != 0) ++i;
    if (i == count) break;
    const auto period = static_cast<double>(i - pulse_start);
    if (period >= shortest && period < longest) {
      sums.periods += period;
      sums.light += static_cast<double>(light);
      ++sums.count;
    }
  }
  return sums;
}

}  // namespace

CarrierMeasure measure_carrier(std::span<const std::uint8_t> samples, double sample_rate) {
  if (!(sample_rate > 0)) return {0, 0};
  // A first mean over every close pair, then again around it, so that the odd
  // pulse start just after a short space does not pull it.
  const PeriodSums rough = sum_periods(samples, 1, kLongestCarrierPeriodUs * sample_rate / 1e6);
  if (rough.count < kFewestCarrierPeriods) return {0, 0};
  const double mean = rough.periods / rough.count;
  const PeriodSums fine = sum_periods(samples, mean / 2, mean * 1.5);
  if (fine.count < kFewestCarrierPeriods) return {0, 0};
  return {fine.periods / fine.count, fine.light / fine.periods};
}
