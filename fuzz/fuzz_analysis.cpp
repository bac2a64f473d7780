// The whole analysis of a capture on a sample buffer made from the input
// (see analysis_input.h): every store within its capacity, and a learned key
// is bits, the one new button and the repeat-code field.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/capture_worker.h"
#include "app/window_codes.h"
#include "analysis_input.h"
#include "capture/analysis_report.h"
#include "capture/bit_slicing.h"
#include "capture/interval_histogram.h"
#include "capture/key_selection.h"
#include "capture/signal_analysis.h"
#include "fuzz_support.h"
#include "model/activity_log.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "notation/long_code.h"

namespace {

using namespace analysis_input;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint32_t header(std::size_t offset, int bytes) const {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | byte(offset + static_cast<std::size_t>(i));
    return value;
  }

  // The next run length, from the first again after the last; 0 when the input has none.
  std::uint32_t next_run() {
    if (size_ <= kHeaderSize) return 0;
    if (position_ >= size_) position_ = kHeaderSize;
    std::uint64_t value = 0;
    for (int shift = 0; position_ < size_ && shift < 35; shift += 7) {
      const std::uint8_t b = data_[position_++];
      value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return value > kSampleCapacity ? kSampleCapacity : static_cast<std::uint32_t>(value);
  }

 private:
  std::uint8_t byte(std::size_t offset) const { return offset < size_ ? data_[offset] : 0; }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = kHeaderSize;
};

// Laying a million samples is the harness's own work, not the code under test:
// without sanitizers and coverage feedback, and a run at a time, it costs a
// fraction of the run, and the input reaches the analysis unchanged.
__attribute__((noinline, no_sanitize("address", "undefined", "coverage"))) void lay_samples(Input& input) {
  const bool first_dark = (input.header(kFlags, 1) & kFirstRunDark) != 0;
  const std::uint32_t period = input.header(kCarrierPeriod, 1);
  const std::uint32_t light_samples = input.header(kCarrierLight, 1);
  std::uint8_t level = first_dark ? kDark : kLight;
  std::uint32_t filled = 0;
  // Runs of length 0 are skipped; a list of little else ends the runs early.
  for (std::uint32_t reads = 0, empty_runs = 0; filled < kSampleCapacity && empty_runs < 64 &&
                                                reads < 2 * kSampleCapacity;
       ++reads) {
    const std::uint32_t run = input.next_run();
    if (run == 0) {
      ++empty_runs;
      continue;
    }
    empty_runs = 0;
    const std::uint32_t end = run < kSampleCapacity - filled ? filled + run : kSampleCapacity;
    std::memset(SampleBuffer + filled, level, end - filled);
    // A light run under a carrier: each period's samples from light_samples on are dark.
    if (level == kLight && period > 0 && light_samples < period)
      for (std::uint32_t start = filled; start < end; start += period)
        std::memset(SampleBuffer + start + light_samples, kDark,
                    start + light_samples < end ? std::min(period - light_samples, end - start - light_samples) : 0);
    filled = end;
    level = level == kLight ? kDark : kLight;
  }
  std::memset(SampleBuffer + filled, level, kSampleCapacity - filled);

  // Noise: samples inverted at random places, a bounded number of them, so
  // that a noisy input costs what a clean one does.
  const std::uint32_t flips = input.header(kNoise, 1) * kFlipsPerNoiseStep;
  std::uint32_t random = input.header(kNoiseSeed, 4) | 1;
  for (std::uint32_t n = 0; n < flips; ++n) {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    std::uint8_t& sample = SampleBuffer[random % kSampleCapacity];
    sample = sample == kLight ? kDark : kLight;
  }

  // As the capture run leaves it: light the lesser part of the samples.
  std::uint32_t light = 0;
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i) light += SampleBuffer[i] == kLight ? 1 : 0;
  if (light > kSampleCapacity - light)
    for (std::uint32_t i = 0; i < kSampleCapacity; ++i) SampleBuffer[i] = SampleBuffer[i] == kLight ? kDark : kLight;
}

void set_up(Input& input) {
  const std::uint32_t flags = input.header(kFlags, 1);
  reset_settings();
  settings.NoFill = (flags & kNoFill) != 0 ? 1 : 0;
  settings.Adaptive = (flags & kAdaptive) != 0 ? 1 : 0;
  const auto bound = [&](std::size_t offset) {
    const std::uint32_t value = input.header(offset, 2);
    return (flags & kSignedBounds) != 0 ? static_cast<std::int32_t>(static_cast<std::int16_t>(value))
                                        : static_cast<std::int32_t>(value);
  };
  settings.FillerFreqMin = bound(kFillerFreqMin);
  settings.FillerFreqMax = bound(kFillerFreqMax);
  settings.BaudMin = bound(kBaudMin);
  settings.BaudMax = bound(kBaudMax);
  settings.PauseMin = static_cast<std::int8_t>(input.header(kPauseMin, 1));
  const std::uint32_t rate = input.header(kRate, 4);
  if ((flags & kRawRateBits) != 0)
    std::memcpy(&samples_per_second, &rate, sizeof samples_per_second);
  else
    samples_per_second = static_cast<float>(rate);

  // As at program start: nothing of an earlier input carries over.
  samples_per_period = 0;
  std::memset(key_text, 0, sizeof key_text);
  std::memset(repeat_key_text, 0, sizeof repeat_key_text);
  clear_buttons();
}

bool only_bits(const char* text) { return text[std::strspn(text, "01")] == '\0'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeadlessDialog& window = fuzz::main_dialog();
  // The analysis leaves its dumps in the current folder.
  static const bool in_scratch_folder = chdir(fuzz::scratch_folder().c_str()) == 0;
  FUZZ_CHECK(in_scratch_folder);
  Input input(data, size);
  set_up(input);
  lay_samples(input);
  sample_count = kSampleCapacity;

  fuzz::register_unpaced_main_window(&window);
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
  window.set_text(control::kRepeatCode, "");
  window.list_clear(control::kButtonList);
  log_clear();
  static AnalysisReport report;
  show_learned_key(window, analyse_capture({settings, WindowKeyAffixes(window)}, report));
  register_main_window(nullptr);

  FUZZ_CHECK(window.text(control::kLog).size() <= kLogSize - 1);
  FUZZ_CHECK(fuzz::terminated_within(Bitstream, kBitstreamSize));
  FUZZ_CHECK(packet_count >= 0 && packet_count <= kPacketCapacity);
  for (std::int32_t i = 0; i < packet_count; ++i) {
    FUZZ_CHECK(fuzz::terminated_within(PacketSet[i], kPacketSize));
    FUZZ_CHECK(only_bits(PacketSet[i]));
  }
  for (std::int32_t bin : IntervalHistogram) FUZZ_CHECK(bin >= 0);
  FUZZ_CHECK(longest_gap >= 0);
  FUZZ_CHECK(fuzz::terminated_within(key_text, kKeyTextSize));
  FUZZ_CHECK(fuzz::terminated_within(repeat_key_text, kKeyTextSize));
  FUZZ_CHECK(only_bits(key_text) && only_bits(repeat_key_text));
  FUZZ_CHECK(report.frame_count >= 0 && report.frame_count <= kReportedFrameCapacity);
  if (settings.Adaptive) {
    // The adaptive analysis keeps its keys apart, up to a whole code.
    FUZZ_CHECK(button_count() == (report.key_learned ? 1 : 0));
    if (button_count() == 1) {
      FUZZ_CHECK(fuzz::terminated_within(button_table.codes[0], kCodeSize));
      // A code longer than a text is kept in its compact form: its expansion is the bits.
      static char bits[kLongCodeSize];
      FUZZ_CHECK(expand_long_code(button_table.codes[0], "", "", bits, sizeof bits) > 0);
      FUZZ_CHECK(only_bits(bits) && bits[0] == '1');
      // So is a repeat code longer than a text.
      const std::string repeat = window.text(control::kRepeatCode);
      FUZZ_CHECK(repeat.empty() || expand_long_code(repeat.c_str(), "", "", bits, sizeof bits) > 0);
      FUZZ_CHECK(repeat.empty() || only_bits(bits));
      FUZZ_CHECK(report.self_checked);
    }
    return 0;
  }
  if (key_text[0] == '\0') {
    FUZZ_CHECK(button_count() == 0);
  } else {
    FUZZ_CHECK(button_count() == 1 && std::strcmp(button_table.codes[0], key_text) == 0);
    FUZZ_CHECK(window.items(control::kButtonList).size() == 1);
    FUZZ_CHECK(window.list_selection(control::kButtonList) == 0);
    FUZZ_CHECK(window.text(control::kRepeatCode) == repeat_key_text);
  }
  return 0;
}
