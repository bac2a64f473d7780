#include "app/protocol_button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/button_protocol.h"
#include "model/button_list.h"
#include "model/button_table.h"
#include "model/main_window.h"
#include "model/sample_store.h"
#include "signal/code_layout.h"
#include "signal/compare.h"
#include "signal/signal.h"
#include "signal/time_unit.h"

namespace {

// A space this long lies between two frames: where the next frame starts
// decides it, not the unit, so it need only come out near.
constexpr double kFrameGapUs = 20000;
// A unit expresses a duration exactly when the duration misses a whole
// multiple of it by no more than the microsecond it is rounded to.
constexpr double kExactMissUs = 1.0;
// The shortest bit the synthesis lays out faithfully, in samples.
constexpr double kShortestBitSamples = 2;
constexpr char kPacketCountForNewRemote[] = "5";

// What a button of this protocol sends first (the intro, or the repeat for a
// protocol that only repeats), without the last gap: the play command
// leaves its own pause after every copy.
std::vector<std::uint32_t> first_frames(const Signal& signal) {
  const TimingSequence& first = signal.intro.count > 0 ? signal.intro : signal.repeat;
  const auto entries = without_final_gap(timing_entries(first));
  return {entries.begin(), entries.end()};
}

// What the remote sends while the button is held, when that is not the first frames again.
std::vector<std::uint32_t> repeat_frames(const Signal& signal) {
  if (signal.intro.count == 0 || signal.repeat.count == 0) return {};
  const auto intro = timing_entries(signal.intro);
  const auto repeat = timing_entries(signal.repeat);
  if (std::equal(intro.begin(), intro.end(), repeat.begin(), repeat.end())) return {};
  const auto entries = without_final_gap(repeat);
  return {entries.begin(), entries.end()};
}

// The marks and spaces that a unit has to express: the gaps between frames need not.
std::vector<std::uint32_t> unit_durations(const std::vector<std::uint32_t>& code,
                                          const std::vector<std::uint32_t>& repeat) {
  std::vector<std::uint32_t> durations;
  for (const std::vector<std::uint32_t>* part : {&code, &repeat})
    for (std::size_t i = 0; i < part->size(); ++i)
      if (timing_is_mark(static_cast<std::uint32_t>(i)) || (*part)[i] < kFrameGapUs) durations.push_back((*part)[i]);
  return durations;
}

bool expresses_exactly(const std::vector<std::uint32_t>& durations, double unit_us) {
  for (std::uint32_t duration : durations) {
    const double multiple = std::max(1.0, std::round(duration / unit_us));
    if (std::fabs(duration - multiple * unit_us) > kExactMissUs) return false;
  }
  return true;
}

bool fits_in_code(const std::vector<std::uint32_t>& code, const std::vector<std::uint32_t>& repeat, double unit_us) {
  return bits_needed(code, unit_us) < kCodeSize && bits_needed(repeat, unit_us) < kCodeSize;
}

// For a remote without buttons: the protocol's own unit when it expresses every
// duration, else the largest unit that expresses them within the tightest
// tolerance that still gives a code short enough. 0 when none does.
double unit_for_new_remote(std::string_view protocol, const std::vector<std::uint32_t>& code,
                           const std::vector<std::uint32_t>& repeat) {
  double carrier_hz = 0;
  double unit_us = 0;
  protocol_timing(protocol, carrier_hz, unit_us);
  const std::vector<std::uint32_t> durations = unit_durations(code, repeat);
  if (unit_us > 0 && expresses_exactly(durations, unit_us) && fits_in_code(code, repeat, unit_us)) return unit_us;
  const double shortest_us = kShortestBitSamples * 1e6 / samples_per_second;
  for (double tolerance : kTimeUnitTolerances) {
    const TimeUnit fitted = fit_time_unit(durations, {shortest_us, tolerance, 0});
    if (fitted.unit_us > 0 && fits_in_code(code, repeat, fitted.unit_us)) return fitted.unit_us;
  }
  return 0;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0.2f", value);
  return text;
}

std::string decoding_text(const ProtocolDecoding& decoding) {
  char text[kProtocolTextSize];
  format_decoding(decoding, text, sizeof text);
  return text;
}

bool same_decoding(const ProtocolDecoding& a, const ProtocolDecoding& b) {
  if (a.protocol == nullptr || b.protocol == nullptr || std::strcmp(a.protocol, b.protocol) != 0) return false;
  if (a.parameters.count != b.parameters.count) return false;
  for (int i = 0; i < a.parameters.count; ++i)
    if (a.parameters.items[i].value != b.parameters.items[i].value) return false;
  return true;
}

// The code as the remote will play it, at the clocks it will play it with.
bool decodes_back(const char* code, const char* repeat, std::int32_t filler, std::int32_t data_clock,
                  const ProtocolDecoding& expected, ProtocolDecoding& got) {
  static Signal laid_out;
  got.protocol = nullptr;
  return code_signal(code, repeat, filler, data_clock, samples_per_second, laid_out) &&
         decode_signal(laid_out, got) && same_decoding(expected, got);
}

}  // namespace

bool add_protocol_button(Window& window, const char* name, std::string_view protocol,
                         const ProtocolParameters& given, std::string& error) {
  static Signal signal;
  if (!encode_protocol(protocol, given, signal, error)) return false;
  ProtocolDecoding expected;
  decode_signal(signal, expected);
  const std::string what = decoding_text(expected);
  if (button_count() >= kButtonCapacity) {
    error = "the remote holds 256 buttons already, the most a remote can have";
    return false;
  }

  const std::vector<std::uint32_t> code_timings = first_frames(signal);
  const std::vector<std::uint32_t> repeat_timings = repeat_frames(signal);
  const bool new_remote = button_count() == 0;
  double data_clock = 0;
  double filler = 0;
  if (new_remote) {
    const double unit_us = unit_for_new_remote(protocol, code_timings, repeat_timings);
    if (unit_us <= 0) {
      error = what + ": no DataClock lays its durations out within the 1023 characters of a code";
      return false;
    }
    data_clock = 1e6 / unit_us;
    filler = signal.carrier_hz;
  } else {
    data_clock = window.get_number(control::kDataClock);
    filler = window.get_number(control::kFiller);
    double carrier_hz = 0;
    double own_unit_us = 0;
    protocol_timing(protocol, carrier_hz, own_unit_us);
    const TimeUnitLimits receiver{0, kReceiverTolerance.fraction, kReceiverTolerance.slack_us};
    const std::vector<std::uint32_t> durations = unit_durations(code_timings, repeat_timings);
    if (data_clock <= 0 || check_time_unit(durations, 1e6 / data_clock, receiver).unit_us <= 0) {
      char shown[64];
      window.get_text(control::kDataClock, shown, sizeof shown);
      error = std::string("the remote's DataClock ") + (shown[0] != '\0' ? shown : "(none)") + " does not fit " +
              what + ", which needs " + number_text(1e6 / own_unit_us) +
              ": a remote plays all its buttons at one DataClock";
      return false;
    }
  }

  static char code[kCodeSize];
  static char repeat[kCodeSize];
  const double unit_us = 1e6 / std::floor(data_clock);  // the play command reads the whole number
  if (timings_to_bits(code_timings, unit_us, code, sizeof code) < 0 ||
      timings_to_bits(repeat_timings, unit_us, repeat, sizeof repeat) < 0) {
    error = what + " needs " + std::to_string(bits_needed(code_timings, unit_us)) + " characters at DataClock " +
            number_text(data_clock) + ", more than the 1023 a code holds";
    return false;
  }
  ProtocolDecoding got;
  // The code itself must say what was asked, whatever carrier the remote plays it on.
  if (!decodes_back(code, repeat, static_cast<std::int32_t>(signal.carrier_hz), static_cast<std::int32_t>(data_clock),
                    expected, got)) {
    error = what + " laid out at DataClock " + number_text(data_clock) + " would read as " + decoding_text(got);
    return false;
  }

  if (new_remote) {
    window.set_text(control::kFiller, number_text(filler).c_str());
    window.set_text(control::kDataClock, number_text(data_clock).c_str());
    window.set_text(control::kRepeatCode, repeat);
    if (window.get_number(control::kPacketCount) == 0) window.set_text(control::kPacketCount, kPacketCountForNewRemote);
  }
  add_button(name, code);
  refresh_button_list(window);
  window.list_select(control::kButtonList, button_count() - 1);
  show_selected_button(window);
  return true;
}
