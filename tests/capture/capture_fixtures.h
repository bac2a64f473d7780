// Shared by the capture tests: sample buffers built from runs, bits and pulse
// starts, and a small stand-in for the main window with the fields the capture uses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/analysis_report.h"
#include "capture/learn_result.h"
#include "support/field_window.h"

namespace capture_test {

// Fills the whole SampleBuffer with one level and sets sample_count to the capacity.
void fill_samples(std::uint8_t level);

// From sample 0 on, alternating runs of the given lengths, the first at first_level;
// the rest of the buffer continues the last run's opposite level.
void lay_runs(std::uint8_t first_level, const std::vector<std::uint32_t>& lengths);

// Dark buffer with one-sample light pulses whose PulseStart edges have exactly
// these run values, in order.
void lay_pulse_starts(const std::vector<std::uint32_t>& run_values);

// Each character of bits as samples_per_bit samples ("1" light, "0" dark) from
// sample 0 on; the rest of the buffer is dark.
void lay_out_bits(const std::string& bits, std::uint32_t samples_per_bit);

// The stand-in main window, empty settings and an empty button table.
class CaptureWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  std::string log() { return fields_.log(); }
  HeadlessDialog& window() { return fields_.dialog(); }
  // The analysis as the capture worker runs it: with the settings and this
  // window's Prefix and Suffix, its report into report_.
  LearnResult analyse();

  AnalysisReport report_{};

  vantrel_test::FieldWindow fields_;
  HeadlessSystem& system_ = fields_.system();
};

}  // namespace capture_test
