// The search for the time unit of a set of marks and spaces, which the
// adaptive analysis learns its DataClock by and every import lays its codes
// out at, on up to 1,024 durations and limits of the input's choosing: a unit
// it finds is no finer than it may be, every duration lies within the allowed
// miss of a whole multiple of it (as the check of a given unit tells
// independently), and its worst miss is the check's.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "signal/time_unit.h"

namespace {

constexpr std::size_t kMostDurations = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TimeUnitLimits limits{};
  limits.shortest_unit_us = input.ConsumeIntegralInRange(0, 200);
  const int tolerance = input.ConsumeIntegralInRange(0, 3);
  limits.tolerance = tolerance < 3 ? kTimeUnitTolerances[tolerance] : input.ConsumeIntegralInRange(0, 500) / 1000.0;
  limits.slack_us = input.ConsumeIntegralInRange(0, 255);
  if (input.ConsumeBool()) {
    limits.longest_miss_us = kTimeUnitLongestMissUs;
    limits.longest_capped_us = kTimeUnitLongestCappedUs;
  }
  // Mostly a few distinct lengths, as a code has; now and then any.
  std::vector<std::uint32_t> lengths;
  for (int n = input.ConsumeIntegralInRange(1, 12); n > 0; --n)
    lengths.push_back(input.ConsumeIntegralInRange<std::uint32_t>(0, 20000));
  std::vector<std::uint32_t> durations;
  while (input.remaining_bytes() > 0 && durations.size() < kMostDurations) {
    const std::uint8_t pick = input.ConsumeIntegral<std::uint8_t>();
    if (pick < 240) {
      // One of the lengths, off by up to 3 % either way.
      const double length = lengths[pick % lengths.size()];
      const double off = (input.ConsumeIntegralInRange(0, 60) - 30) / 1000.0;
      durations.push_back(static_cast<std::uint32_t>(std::lround(length * (1 + off))));
    } else {
      durations.push_back(input.ConsumeIntegral<std::uint32_t>() >> input.ConsumeIntegralInRange(0, 31));
    }
  }

  const TimeUnit fit = fit_time_unit(durations, limits);
  FUZZ_CHECK(fit.unit_us >= 0 && fit.worst_fraction >= 0);
  if (fit.unit_us == 0) return 0;
  FUZZ_CHECK(fit.unit_us >= limits.shortest_unit_us);
  const TimeUnit check = check_time_unit(durations, fit.unit_us, limits);
  FUZZ_CHECK(check.unit_us == fit.unit_us);
  FUZZ_CHECK(std::fabs(check.worst_fraction - fit.worst_fraction) <= 1e-9);
  return 0;
}
