#include "capture_fixtures.h"

#include <cstring>

#include "model/button_table.h"
#include "model/main_window.h"
#include "model/sample_store.h"
#include "model/settings.h"

namespace capture_test {

namespace {

std::uint8_t opposite(std::uint8_t level) { return level == kLight ? kDark : kLight; }

const ControlTemplate kControls[] = {
    {ControlKind::ListBox, 1014, "", 0, 0, 100, 100, kStyleNotify | kStyleVScroll},
    {ControlKind::MultiLineEdit, 1017, "", 0, 0, 100, 20, kStyleVScroll},
    {ControlKind::Edit, 1024, "", 0, 0, 40, 12, kStyleNone},
    {ControlKind::Edit, 1025, "", 0, 0, 40, 12, kStyleNone},
    {ControlKind::MultiLineEdit, 1027, "", 0, 0, 200, 100, kStyleVScroll},
    {ControlKind::MultiLineEdit, 1029, "", 0, 0, 200, 20, kStyleVScroll},
    {ControlKind::MultiLineEdit, 1033, "", 0, 0, 200, 20, kStyleVScroll},
    {ControlKind::MultiLineEdit, 1035, "", 0, 0, 200, 20, kStyleVScroll},
    {ControlKind::Edit, 1043, "", 0, 0, 40, 12, kStyleNone},
    {ControlKind::ComboBox, 1051, "", 0, 0, 100, 100, kStyleSorted},
};
const DialogTemplate kCaptureWindow{130, "capture", 0, 0, 424, 285, "MS Sans Serif", 8, kControls,
                                    static_cast<int>(sizeof kControls / sizeof kControls[0])};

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
  window_ = &system_.open(kCaptureWindow, behaviour_);
  main_window = window_;
}

void CaptureWindowTest::TearDown() { main_window = nullptr; }

}  // namespace capture_test
