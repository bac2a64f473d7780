#include "capture_fixtures.h"

#include <cstring>

#include "app/window_codes.h"
#include "capture/signal_analysis.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"

namespace capture_test {

namespace {

std::uint8_t opposite(std::uint8_t level) { return level == kLight ? kDark : kLight; }

}  // namespace

void fill_samples(std::uint8_t level) {
  std::memset(SampleBuffer, level, kSampleCapacity);
  sample_count = kSampleCapacity;
}

void lay_runs(std::uint8_t first_level, const std::vector<std::uint32_t>& lengths) {
  std::uint8_t level = first_level;
  std::uint32_t position = 0;
  for (std::uint32_t length : lengths) {
    for (std::uint32_t i = 0; i < length && position < kSampleCapacity; ++i) SampleBuffer[position++] = level;
    level = opposite(level);
  }
  while (position < kSampleCapacity) SampleBuffer[position++] = level;
  sample_count = kSampleCapacity;
}

void lay_pulse_starts(const std::vector<std::uint32_t>& run_values) {
  fill_samples(kDark);
  std::uint32_t pair = 0;
  bool first = true;
  for (std::uint32_t run : run_values) {
    pair += first ? run : run + 1;
    first = false;
    SampleBuffer[pair + 1] = kLight;
  }
}

void lay_out_bits(const std::string& bits, std::uint32_t samples_per_bit) {
  fill_samples(kDark);
  std::uint32_t position = 0;
  for (char bit : bits)
    for (std::uint32_t i = 0; i < samples_per_bit; ++i) SampleBuffer[position++] = bit == '1' ? kLight : kDark;
}

void CaptureWindowTest::SetUp() {
  reset_settings();
  clear_buttons();
}

LearnResult CaptureWindowTest::analyse() {
  const WindowKeyAffixes affixes(window());
  return analyse_capture({settings, affixes}, report_);
}

}  // namespace capture_test
