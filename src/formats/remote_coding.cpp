#include "formats/remote_coding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>

#include "formats/timings_code.h"
#include "model/remote.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "signal/code_layout.h"
#include "signal/compare.h"
#include "signal/time_unit.h"
#include "text/cp1251.h"
#include "text/dialog_number.h"

namespace {

// Timing constants, in microseconds unless named otherwise.
constexpr double kShortestUnitUs = 2.9;                  // two samples at 700000 samples per second
constexpr double kCopyPauseUs = kCopyPauseMs * 1000.0;   // what play adds after every copy
constexpr std::uint64_t kMaxCodeLength = kCodeSize - 1;  // characters of one code
constexpr double kSameUnitFraction = 0.001;              // candidate units this close are one
constexpr double kSameCarrierFraction = 0.02;            // carriers this close play as one
// Before the tolerances of an analysis: marks and spaces that are whole
// multiples of one unit to this fraction (as the program's own exports are)
// keep that unit, where the tolerances would take a coarser one that merely
// comes close. A unit finer than the shortest duration over this many is no
// such measure.
constexpr double kExactTolerance = 0.01;
constexpr double kExactUnitsInShortest = 8;

struct Frame {
  std::span<const std::uint32_t> body;  // marks and spaces without the final gap
  std::uint32_t gap_us;                 // the space after the frame; 0 when it ends on a mark
};

Frame split_frame(const TimingSequence& sequence) {
  const std::span<const std::uint32_t> entries = timing_entries(sequence);
  if (!entries.empty() && entries.size() % 2 == 0) return {entries.first(entries.size() - 1), entries.back()};
  return {entries, 0};
}

std::uint64_t trailing_zeros(std::uint32_t gap_us, double unit_us) {
  return gap_us > kCopyPauseUs ? static_cast<std::uint64_t>(std::llround((gap_us - kCopyPauseUs) / unit_us)) : 0;
}

std::uint64_t code_length(const Frame& frame, double unit_us) {
  return bits_needed(frame.body, unit_us) + trailing_zeros(frame.gap_us, unit_us);
}

TimeUnitLimits limits_at(double tolerance) { return {kShortestUnitUs, tolerance, 0}; }

// The unit of which every duration is a whole multiple to kExactTolerance; 0 when none is.
double exact_unit(const std::vector<std::uint32_t>& durations) {
  std::uint32_t shortest = UINT32_MAX;
  for (std::uint32_t d : durations)
    if (d > 0) shortest = std::min(shortest, d);
  if (shortest == UINT32_MAX) return 0;
  const TimeUnitLimits limits{std::max(kShortestUnitUs, shortest / kExactUnitsInShortest), kExactTolerance, 0};
  return fit_time_unit(durations, limits).unit_us;
}

// The frame's marks and spaces with its trailing zeros as a last space.
std::vector<std::uint32_t> code_timings(const Frame& frame, double unit_us) {
  std::vector<std::uint32_t> timings(frame.body.begin(), frame.body.end());
  if (const std::uint64_t zeros = trailing_zeros(frame.gap_us, unit_us); zeros > 0)
    timings.push_back(static_cast<std::uint32_t>(std::llround(static_cast<double>(zeros) * unit_us)));
  return timings;
}

// The frame as a code text at unit_us; long_code: in the compact long form
// where its bits are more than a code text holds.
bool frame_fits(const Frame& frame, double unit_us, double tolerance, bool long_code) {
  if (frame.body.empty() || check_time_unit(frame.body, unit_us, limits_at(tolerance)).unit_us <= 0) return false;
  return code_length(frame, unit_us) <= kMaxCodeLength ||
         (long_code && timings_code_fits(code_timings(frame, unit_us), unit_us, true));
}

std::string frame_code(const Frame& frame, double unit_us, bool long_code) {
  std::vector<char> code(kCodeSize), sent(kLongCodeSize);
  if (timings_code(code_timings(frame, unit_us), unit_us, long_code, code.data(), sent.data()) > 0) return "";
  return code.data();
}

// A button's key frame and, where it differs from the key, what it repeats while held.
struct ButtonFrames {
  Frame key;
  Frame repeat;
  bool has_repeat;
  // No unit of its own lays the key out within a code text: only such a key
  // is kept in the compact long form, the others as plain bits as ever.
  bool needs_long = false;
};

bool needs_long_code(const Frame& key) {
  if (key.body.empty()) return false;
  for (double tolerance : kTimeUnitTolerances) {
    const double unit_us = fit_time_unit(key.body, limits_at(tolerance)).unit_us;
    if (unit_us > 0 && code_length(key, unit_us) <= kMaxCodeLength) return false;
  }
  return true;
}

ButtonFrames frames_of(const Signal& signal) {
  if (signal.intro.count() == 0) return {split_frame(signal.repeat), {}, false};
  const bool own_repeat = signal.repeat.count() > 0 && !timing_equal(signal.intro, signal.repeat);
  return {split_frame(signal.intro), own_repeat ? split_frame(signal.repeat) : Frame{}, own_repeat};
}

using UnitChoice = CodeUnit;

std::vector<std::uint32_t> all_durations(const std::vector<ButtonFrames>& frames) {
  std::vector<std::uint32_t> durations;
  for (const ButtonFrames& f : frames) {
    durations.insert(durations.end(), f.key.body.begin(), f.key.body.end());
    if (f.has_repeat) durations.insert(durations.end(), f.repeat.body.begin(), f.repeat.body.end());
  }
  return durations;
}

int buttons_fitting(const std::vector<ButtonFrames>& frames, const UnitChoice& choice) {
  int fitting = 0;
  for (const ButtonFrames& f : frames)
    fitting += frame_fits(f.key, choice.unit_us, choice.tolerance, choice.long_code && f.needs_long) ? 1 : 0;
  return fitting;
}

// The unit over all buttons at the tightest tolerance where it fits them all,
// as plain bits, else with the keys that need it in the compact long form;
// otherwise, of the units that fit the whole remote or single buttons, the
// finest of those that fit the most. Sets each frame's needs_long where no
// unit fits every button as plain bits.
UnitChoice choose_unit(std::vector<ButtonFrames>& frames) {
  const std::vector<std::uint32_t> durations = all_durations(frames);
  const int all = static_cast<int>(frames.size());
  const UnitChoice exact{exact_unit(durations), kExactTolerance, false};
  auto fit_all = [&](const UnitChoice& at) { return buttons_fitting(frames, at) == all; };
  if (const UnitChoice every = find_code_unit(durations, kShortestUnitUs, exact, false, fit_all); every.unit_us > 0)
    return every;
  bool long_codes = false;
  for (ButtonFrames& f : frames) {
    f.needs_long = needs_long_code(f.key);
    long_codes = long_codes || f.needs_long;
  }
  if (long_codes)
    if (const UnitChoice every = find_code_unit(durations, kShortestUnitUs, exact, true, fit_all); every.unit_us > 0)
      return every;
  std::vector<UnitChoice> candidates;
  auto consider = [&candidates, long_codes](double unit_us, double tolerance) {
    if (!(unit_us > 0)) return;
    for (const UnitChoice& known : candidates)
      if (std::fabs(known.unit_us - unit_us) <= kSameUnitFraction * unit_us && known.tolerance <= tolerance) return;
    candidates.push_back({unit_us, tolerance, long_codes});
  };
  for (double tolerance : kTimeUnitTolerances) consider(fit_time_unit(durations, limits_at(tolerance)).unit_us, tolerance);
  for (double tolerance : kTimeUnitTolerances)
    for (const ButtonFrames& f : frames)
      if (!f.key.body.empty()) consider(fit_time_unit(f.key.body, limits_at(tolerance)).unit_us, tolerance);
  UnitChoice best{};
  int best_fitting = 0;
  for (const UnitChoice& candidate : candidates) {
    const int fitting = buttons_fitting(frames, candidate);
    if (fitting > best_fitting || (fitting == best_fitting && fitting > 0 && candidate.unit_us < best.unit_us)) {
      best = candidate;
      best_fitting = fitting;
    }
  }
  return best;
}

// The carrier most buttons share, to the hertz.
double common_carrier(const SignalRemote& remote) {
  std::map<long, int> votes;
  for (const SignalButton& button : remote.buttons) ++votes[std::lround(button.signal.carrier_hz)];
  long best = 0;
  int most = 0;
  for (const auto& [hz, count] : votes)
    if (count > most) {
      best = hz;
      most = count;
    }
  return static_cast<double>(best);
}

std::string format_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A name the table and the remote file keep as it is.
std::string table_name(const std::string& utf8, std::string& why) {
  std::string name;
  bool lacking = false, equals = false, control = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t code_point = cp1251_detail::next_code_point(utf8, i);
    char byte = cp1251_detail::byte_of(code_point);
    if (byte == '?' && code_point != U'?') {
      byte = '_';
      lacking = true;
    } else if (byte == '=') {
      byte = '-';
      equals = true;
    } else if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
      byte = '_';
      control = true;
    }
    name += byte;
  }
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  const bool long_name = name.size() > kNameSize - 1;
  if (long_name) name.resize(kNameSize - 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  why.clear();
  auto add = [&why](bool applies, const char* reason) {
    if (!applies) return;
    if (!why.empty()) why += ", ";
    why += reason;
  };
  add(lacking, "characters that code page 1251 lacks");
  add(equals, "\"=\"");
  add(control, "control characters");
  add(long_name, "more than 63 characters");
  return name;
}

// name, or name with " (2)", " (3)" ... when taken; the whole within 63 characters.
std::string unique_name(const std::string& name, std::map<std::string, int>& taken) {
  if (taken.count(name) == 0) {
    taken[name] = 1;
    return name;
  }
  for (int number = taken[name] + 1;; ++number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::string candidate = name.substr(0, kNameSize - 1 - suffix.size()) + suffix;
    if (taken.count(candidate) == 0) {
      taken[name] = number;
      taken[candidate] = 1;
      return candidate;
    }
  }
}

// Why frame_fits does not hold for frame at unit.
std::string why_left_out(const Frame& frame, const UnitChoice& unit, bool long_code) {
  if (frame.body.empty()) return "it sends nothing";
  const bool multiples = check_time_unit(frame.body, unit.unit_us, limits_at(unit.tolerance)).unit_us > 0;
  const std::string at = format_number(unit.unit_us) + " us";
  if (!long_code && code_length(frame, unit.unit_us) > kMaxCodeLength) return "longer than 1023 characters at " + at;
  if (!multiples) return "its marks and spaces are no multiples of " + at;
  return "longer than 1023 characters at " + at + ", even in a long code's compact form";
}

std::string shown_name(const std::string& utf8) { return std::string(1, '"').append(utf8_to_cp1251(utf8)).append(1, '"'); }

}  // namespace

Result<Remote> code_remote(const SignalRemote& remote, std::vector<std::string>& notes) {
  Remote out;
  std::vector<ButtonFrames> frames;
  frames.reserve(remote.buttons.size());
  for (const SignalButton& button : remote.buttons) frames.push_back(frames_of(button.signal));
  const UnitChoice unit = choose_unit(frames);  // after which frames know which need a long code
  if (remote.buttons.empty()) return fail(ErrorKind::NotFound, "holds no button");
  if (unit.unit_us <= 0)
    return fail(ErrorKind::Capacity, "no time unit fits the marks and spaces of any button within 1023 characters, "
                                     "even in a long code's compact form (the first: " +
                                         shown_name(remote.buttons.front().name) + ")");

  const double carrier_hz = common_carrier(remote);
  std::map<std::string, int> taken;
  std::map<std::string, int> repeat_votes;
  std::vector<std::string> repeat_codes(remote.buttons.size());
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const SignalButton& button = remote.buttons[i];
    const ButtonFrames& f = frames[i];
    const bool long_code = unit.long_code && f.needs_long;
    if (!frame_fits(f.key, unit.unit_us, unit.tolerance, long_code)) {
      notes.push_back("left out " + shown_name(button.name) + ": " + why_left_out(f.key, unit, long_code));
      continue;
    }
    std::string why;
    std::string name = table_name(button.name, why);
    if (name.empty()) {
      name = "Button " + std::to_string(i + 1);
      why = button.name.empty() ? "" : "nothing of it is left";
    }
    const std::string unique = unique_name(name, taken);
    if (unique != name && why.empty()) why = "the name is taken";
    if (!why.empty()) notes.push_back("renamed " + shown_name(button.name) + " to \"" + unique + "\": " + why);
    if (std::fabs(button.signal.carrier_hz - carrier_hz) > kSameCarrierFraction * carrier_hz)
      notes.push_back("\"" + unique + "\": its carrier of " + format_number(button.signal.carrier_hz) +
                      " Hz plays at " + format_number(carrier_hz) + " Hz");
    out.buttons.push_back({unique, frame_code(f.key, unit.unit_us, long_code)});
    // The repeat code is played as plain bits, never in the long form.
    if (f.has_repeat && frame_fits(f.repeat, unit.unit_us, unit.tolerance, false)) {
      repeat_codes[i] = frame_code(f.repeat, unit.unit_us, false);
      ++repeat_votes[repeat_codes[i]];
    }
  }
  if (out.buttons.empty()) return fail(ErrorKind::Capacity, "no button fits a code of 1023 characters");
  int most = 0;
  for (const auto& [code, votes] : repeat_votes)
    if (votes > most) {
      out.repeat_code = code;
      most = votes;
    }
  int own_repeats = 0;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].has_repeat && repeat_codes[i] != out.repeat_code) ++own_repeats;
  if (own_repeats > 0)
    notes.push_back("buttons that repeat a frame of their own while held: " + std::to_string(own_repeats) +
                    "; the remote keeps one repeat code, the one most buttons share");

  out.filler = format_number(carrier_hz);
  out.data_clock = format_number(1e6 / unit.unit_us);
  if (remote.min_repeat > 0) out.packet_count = std::to_string(remote.min_repeat + 1);
  out.model = utf8_to_cp1251(remote.name).substr(0, 255);
  return out;
}

Result<SignalRemote> signal_remote_from_codes(const Remote& remote, double samples_per_second,
                                              std::vector<std::string>& notes, bool long_codes) {
  SignalRemote out;
  out.name = cp1251_to_utf8(remote.model);
  const auto filler = static_cast<std::int32_t>(parse_dialog_number(remote.filler.c_str()));
  const auto data_clock = static_cast<std::int32_t>(parse_dialog_number(remote.data_clock.c_str()));
  if (data_clock <= 0) return fail(ErrorKind::BadInput, "the DataClock is 0, so no button has a length");
  // As the play command expands them; a long code of the adaptive analysis whole.
  std::vector<char> bits(kLongCodeSize);
  std::vector<char> repeat_bits(kLongCodeSize);
  expand_code_as_played(remote.repeat_code.c_str(), "", "", long_codes, repeat_bits.data());
  for (const RemoteButton& button : remote.buttons) {
    expand_code_as_played(button.code.c_str(), remote.prefix.c_str(), remote.suffix.c_str(), long_codes, bits.data());
    SignalButton signal_button(cp1251_to_utf8(button.name));
    if (!code_signal(bits.data(), repeat_bits.data(), filler, data_clock, samples_per_second, signal_button.signal)) {
      notes.push_back("left out \"" + button.name + "\": it sends nothing");
      continue;
    }
    out.buttons.push_back(std::move(signal_button));
  }
  if (out.buttons.empty()) return fail(ErrorKind::BadInput, "no button sends anything");
  return out;
}
