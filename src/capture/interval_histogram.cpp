#include "capture/interval_histogram.h"

#include "capture/edge_scan.h"
#include "model/sample_store.h"

std::int32_t IntervalHistogram[kHistogramBins];
std::int32_t longest_gap = 0;
std::int32_t samples_per_period = 0;
float measured_frequency = 0.0f;

bool is_edge(std::uint8_t a, std::uint8_t b, EdgeMode mode) {
  switch (mode) {
    case PulseStart:
      return a != 0 && b == 0;
    case AnyChange:
      return (a == 0) != (b == 0);
  }
  return false;
}

void clear_clock_estimate() {
  for (std::int32_t& bin : IntervalHistogram) bin = 0;
  longest_gap = 0;
  measured_frequency = 0.0f;
}

namespace {

// Run values too long for a bin, kept for the averaging: a run of 2048 or more
// spans that many samples, so the buffer holds at most this many of them.
constexpr std::uint32_t kLongRunCapacity = kSampleCapacity / kHistogramBins + 1;
std::int32_t long_runs[kLongRunCapacity];
std::uint32_t long_run_count = 0;

void count_run(std::int32_t run) {
  if (run < kHistogramBins) {
    ++IntervalHistogram[run];
  } else if (long_run_count < kLongRunCapacity) {
    long_runs[long_run_count++] = run;
  }
  if (run >= longest_gap) longest_gap = run;
}

// One pass over the buffer: the histogram, the longest run and the runs past it.
void build_histogram(EdgeMode mode) {
  long_run_count = 0;
  for_each_edge(mode, [](std::uint32_t, std::int32_t run) { count_run(run); });
}

// The bin inside the window with the largest count-to-index ratio, the lowest
// among equals; samples_per_period is left alone when no bin there has a count.
void choose_period(std::int32_t min_bin, std::int32_t max_bin) {
  std::int64_t best_count = 0;
  std::int64_t best_bin = 1;
  for (std::int32_t j = 1; j < kHistogramBins; ++j) {
    const std::int64_t count = IntervalHistogram[j];
    if (count * best_bin > best_count * j && min_bin <= j && j <= max_bin) {
      best_count = count;
      best_bin = j;
      samples_per_period = j;
    }
  }
}

// The mean of the run values within a quarter period of the period: of every
// edge of the buffer, read from the histogram and the long runs.
void average_near_period() {
  const std::int32_t period = samples_per_period;
  const std::int32_t tolerance = period / 4;
  const auto near = [&](std::int64_t run) {
    const std::int64_t deviation = run - period;
    return (deviation < 0 ? -deviation : deviation) < tolerance;
  };
  std::int64_t sum = 0;
  std::int64_t k = 0;
  for (std::int32_t run = 0; run < kHistogramBins; ++run) {
    if (IntervalHistogram[run] == 0 || !near(run)) continue;
    sum += static_cast<std::int64_t>(run) * IntervalHistogram[run];
    k += IntervalHistogram[run];
  }
  for (std::uint32_t i = 0; i < long_run_count; ++i) {
    if (!near(long_runs[i])) continue;
    sum += long_runs[i];
    ++k;
  }
  if (k == 0) {
    measured_frequency = 0.0f;
    return;
  }
  samples_per_period = static_cast<std::int32_t>((sum + k / 2) / k);
  // A run value is one less than the distance in samples, so the period in
  // samples is the mean run value plus one.
  const double mean_distance = static_cast<double>(sum) / static_cast<double>(k) + 1.0;
  measured_frequency = static_cast<float>(static_cast<double>(samples_per_second) / mean_distance);
}

}  // namespace

void estimate_clock(EdgeMode mode, std::int32_t min_bin, std::int32_t max_bin) {
  clear_clock_estimate();
  build_histogram(mode);
  choose_period(min_bin, max_bin);
  average_near_period();
}

void estimate_clock_of_edges(std::span<const std::uint32_t> edges, std::int32_t min_bin, std::int32_t max_bin) {
  clear_clock_estimate();
  long_run_count = 0;
  std::int64_t previous = -1;
  for (const std::uint32_t i : edges) {
    count_run(static_cast<std::int32_t>(static_cast<std::int64_t>(i) - previous - 1));
    previous = i;
  }
  choose_period(min_bin, max_bin);
  average_near_period();
}
