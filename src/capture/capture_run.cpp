#include "capture/capture_run.h"

#include <cstdint>
#include <cstring>

#include "capture/interval_histogram.h"
#include "capture/signal_analysis.h"
#include "model/activity_log.h"
#include "model/dump_file.h"
#include "model/sample_store.h"
#include "port/line_io.h"
#include "port/machine_ops.h"

namespace {

std::uint32_t valid_samples() { return sample_count < kSampleCapacity ? sample_count : kSampleCapacity; }

bool has_high_resolution_counter() {
  return machine_ops.counter_frequency != nullptr && machine_ops.counter_frequency() != 0;
}

// The histogram as little-endian 32-bit integers, bin 0 first, whatever the host's order.
void dump_histogram() {
  static std::uint8_t bytes[kHistogramBins * 4];
  for (int bin = 0; bin < kHistogramBins; ++bin) {
    const auto value = static_cast<std::uint32_t>(IntervalHistogram[bin]);
    for (int byte = 0; byte < 4; ++byte)
      bytes[bin * 4 + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
  }
  write_dump("ir_data.ft.raw", bytes, sizeof bytes);
}

}  // namespace

bool needs_inversion() {
  const std::uint32_t count = valid_samples();
  std::uint32_t zeros = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (SampleBuffer[i] == 0) ++zeros;
  return zeros > count - zeros;
}

void invert_samples() {
  const std::uint32_t count = valid_samples();
  for (std::uint32_t i = 0; i < count; ++i) SampleBuffer[i] = SampleBuffer[i] == 0 ? kDark : kLight;
}

bool cpu_speed_is_stale(std::int32_t cpu_speed, float rate) {
  if (!(rate > 100000.0f && rate < 2000000.0f)) return false;
  const auto whole_rate = static_cast<std::int64_t>(rate);
  const std::int64_t difference = cpu_speed - whole_rate;
  return (difference < 0 ? -difference : difference) > whole_rate / 20;
}

LearnResult run_capture(const AnalysisInputs& inputs, CaptureRecord& record) {
  LearnResult result{};
  log_clear();
  if (!has_high_resolution_counter()) {
    log_append("ERROR: no high resolution timer found. sorry...\r\n", kLogLineSize - 1);
    return result;
  }
  log_append("sampling...", kLogLineSize - 1);
  sample_line();
  log_format("done @ %0.2f samples/sec\r\nprocessing...", static_cast<double>(samples_per_second));
  const bool cpu_speed_stale = cpu_speed_is_stale(inputs.settings.CPUspeed, samples_per_second);
  const auto cpu_speed = static_cast<std::int32_t>(samples_per_second);

  write_dump("ir_data.raw", SampleBuffer, kSampleCapacity);

  if (needs_inversion()) invert_samples();
  record.count = valid_samples();
  std::memcpy(record.samples, SampleBuffer, record.count);
  result = analyse_capture(inputs, record.report);
  result.cpu_speed_stale = cpu_speed_stale;
  result.cpu_speed = cpu_speed;
  std::memcpy(record.envelope, SampleBuffer, record.count);

  dump_histogram();
  write_dump("ir_data.env.raw", SampleBuffer, kSampleCapacity);
  return result;
}
