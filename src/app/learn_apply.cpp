#include "app/learn_apply.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/main_window_controls.h"
#include "capture/learn_result.h"
#include "model/button_table.h"
#include "model/settings.h"
#include "notation/code_notation.h"
#include "signal/compare.h"
#include "signal/time_unit.h"
#include "storage/settings_file.h"
#include "text/dialog_number.h"

namespace {

// A carrier within this fraction of the remote's plays on the remote's receivers.
constexpr double kCarrierLeeway = 0.10;

// Plain bits laid out at from_clock, written again at to_clock: empty when some
// mark or space misses a whole number of to_clock's bits by more than a
// receiver forgives, or the code would not fit its 1023 characters.
std::string reclocked(const std::string& bits, double from_clock, double to_clock) {
  std::vector<std::uint32_t> durations;
  std::string levels;
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t end = i;
    while (end < bits.size() && bits[end] == bits[i]) ++end;
    durations.push_back(static_cast<std::uint32_t>(std::lround(static_cast<double>(end - i) * 1e6 / from_clock)));
    levels.push_back(bits[i]);
    i = end;
  }
  const TimeUnitLimits receiver{0, kReceiverTolerance.fraction, kReceiverTolerance.slack_us};
  if (check_time_unit(durations, 1e6 / to_clock, receiver).unit_us <= 0) return {};
  std::string out;
  for (std::size_t k = 0; k < durations.size(); ++k)
    out.append(static_cast<std::size_t>(std::max(1L, std::lround(durations[k] * to_clock / 1e6))), levels[k]);
  return out.size() < kCodeSize ? out : std::string();
}

std::string expanded(const char* code) {
  static char bits[kCodeTextSize];
  expand_code(code, bits, "", "");  // only asked when the remote has no Prefix or Suffix
  return bits;
}

}  // namespace

void apply_learn_result(const LearnResult& result) {
  if (!result.cpu_speed_stale) return;
  settings.CPUspeed = result.cpu_speed;
  save_settings();
}

bool clocks_differ(const Remote& held, const Remote& now) {
  return now.data_clock != held.data_clock || now.filler != held.filler;
}

std::string both_clocks(const Remote& held, const Remote& now) {
  return "the button was learned at Filler=" + now.filler + ", DataClock=" + now.data_clock +
         ", the remote's buttons play at Filler=" + held.filler + ", DataClock=" + held.data_clock;
}

Result<CodesAtRemoteClocks> codes_at_remote_clocks(const Remote& held, const Remote& now, const char* code) {
  const double held_clock = parse_dialog_number(held.data_clock.c_str());
  const double new_clock = parse_dialog_number(now.data_clock.c_str());
  const double held_filler = parse_dialog_number(held.filler.c_str());
  const double new_filler = parse_dialog_number(now.filler.c_str());
  const bool carrier_fits = std::abs(new_filler - held_filler) <= kCarrierLeeway * held_filler;
  CodesAtRemoteClocks codes;
  if (held_clock > 0 && new_clock > 0 && carrier_fits && now.prefix.empty() && now.suffix.empty()) {
    const std::string bits = expanded(code);
    const std::string repeat_bits = expanded(now.repeat_code.c_str());
    codes.code = reclocked(bits, new_clock, held_clock);
    codes.repeat_code = now.repeat_code.empty() ? held.repeat_code : reclocked(repeat_bits, new_clock, held_clock);
    codes.unchanged = codes.code == bits && (now.repeat_code.empty() || codes.repeat_code == repeat_bits);
  }
  if (codes.code.empty() || (!now.repeat_code.empty() && codes.repeat_code.empty()))
    return fail(ErrorKind::Unsupported, both_clocks(held, now) + ", and its code does not fit those");
  return codes;
}

void keep_remote_clocks(Window& window, const Remote& held, int learned, const CodesAtRemoteClocks& codes) {
  window.set_text(control::kFiller, held.filler.c_str());
  window.set_text(control::kDataClock, held.data_clock.c_str());
  window.set_text(control::kRepeatCode, codes.repeat_code.c_str());
  set_button_code(learned, codes.code.c_str());  // the table holds 1023 characters; the code field shows fewer
}
