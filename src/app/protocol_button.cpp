#include "app/protocol_button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/button_protocol.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "app/remote_window.h"
#include "formats/timings_code.h"
#include "model/sample_store.h"
#include "notation/long_code.h"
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
// A code holds 1023 characters, and the play command sends it whole.
constexpr std::uint64_t kPlayedCodeLength = kCodeSize - 1;
constexpr std::uint64_t kRepeatCodeLength = kCodeSize - 1;
// A button made from an IRP text sends each of its durations within max(10 %, 50 us).
constexpr double kIrpTolerance = 0.10;
constexpr double kIrpSlackUs = 50;

using Timings = std::vector<std::uint32_t>;

Timings entries_of(const TimingSequence& sequence) {
  const auto entries = timing_entries(sequence);
  return {entries.begin(), entries.end()};
}

// Without the last gap: the play command leaves its own pause after every copy.
Timings without_last_gap(Timings timings) {
  if (!timings.empty() && !timing_is_mark(static_cast<std::uint32_t>(timings.size() - 1))) timings.pop_back();
  return timings;
}

// With what the frame's last gap has beyond the play command's own pause, so
// that copies follow each other as the protocol spaces them (RC5's every
// 114 ms, not every 25 ms after the frame): the code's final zeros, where
// the code still fits in length. frame is without its gap, from: the same
// timings with it.
Timings with_lead_out(Timings frame, const Timings& from, double unit_us, std::uint64_t longest) {
  if (from.empty() || timing_is_mark(static_cast<std::uint32_t>(from.size() - 1))) return frame;
  const double beyond_us = from.back() - kCopyPauseMs * 1000;
  if (beyond_us < unit_us / 2) return frame;
  Timings longer = frame;
  longer.push_back(static_cast<std::uint32_t>(std::lround(beyond_us)));
  return bits_needed(longer, unit_us) <= longest ? longer : frame;
}

// What the remote sends while the button is held, when that is not the first
// frames again; with its gap.
Timings repeat_frames(const Signal& signal) {
  if (signal.intro.count() == 0 || signal.repeat.count() == 0) return {};
  const Timings intro = entries_of(signal.intro);
  const Timings repeat = entries_of(signal.repeat);
  return intro == repeat ? Timings{} : repeat;
}

// What a button's code may send, in the order tried, with its gap: what the
// protocol sends first (the intro, or the repeat for a protocol that only
// repeats); then, for an intro that names no parameter (such as a start
// frame), the intro with the first repeat after it.
std::vector<Timings> code_candidates(const Signal& signal) {
  if (signal.intro.count() == 0) return {entries_of(signal.repeat)};
  std::vector<Timings> candidates = {entries_of(signal.intro)};
  if (signal.repeat.count() > 0) {
    Timings both = entries_of(signal.intro);
    if (both.size() % 2 == 1) both.push_back(static_cast<std::uint32_t>(kFrameGapUs));
    const Timings repeat = entries_of(signal.repeat);
    both.insert(both.end(), repeat.begin(), repeat.end());
    candidates.push_back(both);
  }
  return candidates;
}

// The marks and spaces that a unit has to express: the gaps between frames need not.
Timings unit_durations(const std::vector<Timings>& parts) {
  Timings durations;
  for (const Timings& part : parts)
    for (std::size_t i = 0; i < part.size(); ++i)
      if (timing_is_mark(static_cast<std::uint32_t>(i)) || part[i] < kFrameGapUs) durations.push_back(part[i]);
  return durations;
}

bool expresses_exactly(const Timings& durations, double unit_us) {
  for (std::uint32_t duration : durations) {
    const double multiple = std::max(1.0, std::round(duration / unit_us));
    if (std::fabs(duration - multiple * unit_us) > kExactMissUs) return false;
  }
  return true;
}

// For a remote without buttons: the signal's own unit when it expresses every
// duration, else the largest unit that expresses them within the tightest
// tolerance that still gives a code short enough; where long codes are
// allowed and none does, the same for a code whose compact form fits. 0 when
// none does. durations: every mark and space a code may send, code and
// repeat: the shortest code and the repeat code that must fit.
double unit_for_new_remote(double unit_us, const Timings& durations, const Timings& code, const Timings& repeat,
                           bool long_code) {
  const CodeUnit own{unit_us > 0 && expresses_exactly(durations, unit_us) ? unit_us : 0, 0, false};
  return find_code_unit(durations, kShortestBitSamples * 1e6 / samples_per_second, own, long_code,
                        [&code, &repeat](const CodeUnit& at) {
                          return bits_needed(repeat, at.unit_us) <= kRepeatCodeLength &&
                                 timings_code_fits(code, at.unit_us, at.long_code);
                        })
      .unit_us;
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

bool same_parameters(const ProtocolDecoding& a, const ProtocolDecoding& b) {
  if (a.parameters.count != b.parameters.count) return false;
  for (int i = 0; i < a.parameters.count; ++i)
    if (std::strcmp(a.parameters.items[i].name, b.parameters.items[i].name) != 0 ||
        a.parameters.items[i].value != b.parameters.items[i].value)
      return false;
  return true;
}

bool same_decoding(const ProtocolDecoding& a, const ProtocolDecoding& b) {
  return a.protocol != nullptr && b.protocol != nullptr && std::strcmp(a.protocol, b.protocol) == 0 &&
         same_parameters(a, b);
}

bool recognised_only_by_timings(std::string_view protocol);

bool protocol_named(const char* name, std::string_view protocol) {
  return name != nullptr && std::string_view(name).size() == protocol.size() &&
         std::equal(protocol.begin(), protocol.end(), name,
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

bool sent_once(const Signal& signal) { return signal.repeat.count() == 0 && signal.ending.count() == 0; }

// A row of the table that the engine cannot recognise.
bool recognised_only_by_timings(std::string_view protocol) {
  for (int i = 0; i < protocol_count(); ++i)
    if (protocol_named(protocol_name(i), protocol)) return protocol_decode_problem(i) != nullptr;
  return false;
}

// The code's bits (with the repeat code, or alone for nullptr) as the remote
// plays them; once, without the copies after it, for a signal sent once per press.
const Signal& played(const char* code, const char* repeat, double carrier_hz, double data_clock, bool once) {
  static Signal laid_out;
  if (!code_signal(code, repeat, static_cast<std::int32_t>(carrier_hz), static_cast<std::int32_t>(data_clock),
                   samples_per_second, laid_out))
    signal_clear(laid_out);
  if (once) laid_out.repeat.clear();
  return laid_out;
}

ProtocolDecoding decoded(const Signal& signal) {
  ProtocolDecoding decoding{};
  if (signal.intro.count() > 0 || signal.repeat.count() > 0) decode_signal(signal, decoding);
  return decoding;
}

// Marks and spaces alike within what a receiver is off by: max(10 %, 50 us) each.
bool sends_alike(const Timings& played_timings, const Timings& wanted) {
  if (played_timings.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (std::fabs(double(played_timings[i]) - wanted[i]) > std::max(kIrpTolerance * wanted[i], kIrpSlackUs)) return false;
  return true;
}

}  // namespace

Status add_signal_button(Remote& remote, const char* name, const Signal& signal, const SignalCheck& check) {
  const std::string& what = check.what;
  if (remote.buttons.size() >= static_cast<std::size_t>(kButtonCapacity))
    return fail(ErrorKind::Capacity, "the remote holds 256 buttons already, the most a remote can have");

  std::vector<Timings> candidates = code_candidates(signal);
  const Timings repeat_with_gap = repeat_frames(signal);
  const Timings repeat_timings = without_last_gap(repeat_with_gap);
  const std::vector<Timings> with_gaps = candidates;
  for (Timings& candidate : candidates) candidate = without_last_gap(candidate);
  const bool new_remote = remote.buttons.empty();
  double data_clock = 0;
  double filler = 0;
  if (new_remote) {
    const double unit_us = unit_for_new_remote(check.own_unit_us, unit_durations({candidates.back(), repeat_timings}),
                                               candidates.front(), repeat_timings, check.long_code);
    if (unit_us <= 0)
      return fail(ErrorKind::Capacity, what + ": no DataClock lays its durations out within the 1023 characters of a code");
    data_clock = 1e6 / unit_us;
    filler = signal.carrier_hz;
  } else {
    data_clock = parse_dialog_number(remote.data_clock.c_str());
    filler = parse_dialog_number(remote.filler.c_str());
    const TimeUnitLimits receiver{0, kReceiverTolerance.fraction, kReceiverTolerance.slack_us};
    if (data_clock <= 0 ||
        check_time_unit(unit_durations({candidates.back(), repeat_timings}), 1e6 / data_clock, receiver).unit_us <= 0) {
      const std::string shown = remote.data_clock.substr(0, 63);  // as a 64-byte text holds it
      const std::string needs =
          check.own_unit_us > 0 ? ", which needs " + number_text(1e6 / check.own_unit_us) : std::string();
      return fail(ErrorKind::BadInput, "the remote's DataClock " + (!shown.empty() ? shown : "(none)") +
                                           " does not fit " + what + needs +
                                           ": a remote plays all its buttons at one DataClock");
    }
  }

  // The first candidate whose code sends what was asked by itself, as the play
  // command sends it without the repeat code; the signal's own carrier, as the
  // code itself must say what was asked whatever carrier the remote plays it on.
  static char code[kCodeSize];
  static char sent[kLongCodeSize];
  static char repeat[kCodeSize];
  const double unit_us = 1e6 / std::floor(data_clock);  // the play command reads the whole number
  bool found = false;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    Timings candidate = with_lead_out(candidates[c], with_gaps[c], unit_us, kPlayedCodeLength);
    if (check.long_code && bits_needed(candidate, unit_us) > kPlayedCodeLength)
      candidate = with_lead_out(candidates[c], with_gaps[c], unit_us, kLongCodeBits - 1);
    if (const std::uint64_t needed = timings_code(candidate, unit_us, check.long_code, code, sent); needed > 0) {
      const char* compact = check.long_code ? ", more than the 1023 a code holds even in its compact form"
                                            : ", more than the 1023 a code holds";
      return fail(ErrorKind::Capacity, what + " needs " + std::to_string(needed) + " characters at DataClock " +
                                           number_text(data_clock) + compact);
    }
    if (check.reads_as_asked(played(sent, nullptr, signal.carrier_hz, data_clock, check.sent_once), false)) {
      found = true;
      break;
    }
  }
  if (timings_to_bits(with_lead_out(repeat_timings, repeat_with_gap, unit_us, kRepeatCodeLength), unit_us, repeat,
                      sizeof repeat) < 0)
    repeat[0] = '\0';
  const Signal& with_repeat = played(sent, repeat, signal.carrier_hz, data_clock, check.sent_once);
  if (!found || !check.reads_as_asked(with_repeat, true)) {
    return fail(ErrorKind::Unsupported,
                what + " laid out at DataClock " + number_text(data_clock) + " would read as " +
                    check.read_as(with_repeat));
  }

  if (new_remote) {
    remote.filler = number_text(filler);
    remote.data_clock = number_text(data_clock);
    remote.repeat_code = repeat;
    if (parse_dialog_number(remote.packet_count.c_str()) == 0) remote.packet_count = check.packet_count;
  }
  remote.buttons.push_back({name, code});
  return {};
}

namespace {

// A row sent once per press (F12-0, NEC-f16) is played once by a remote of
// its own, and read so: its copies would be the row that repeats the frame.
void plays_once(SignalCheck& check) {
  check.sent_once = true;
  check.packet_count = "1";
}

// A button whose code must send the signal's marks and spaces, each within
// max(10 %, 50 us): for what no row of the table reads back. once: the
// signal is a row's that a remote sends once per press.
Status add_button_sending_alike(Remote& remote, const char* name, const Signal& signal, std::string what,
                                bool once) {
  const Timings first = without_last_gap(code_candidates(signal).front());
  const Timings repeat_frame = without_last_gap(repeat_frames(signal));
  SignalCheck check;
  check.what = std::move(what);
  check.reads_as_asked = [&first, &repeat_frame](const Signal& laid_out, bool with_repeat) {
    return sends_alike(without_last_gap(entries_of(laid_out.intro)), first) &&
           (!with_repeat || repeat_frame.empty() || sends_alike(without_last_gap(entries_of(laid_out.repeat)), repeat_frame));
  };
  check.read_as = [](const Signal&) { return std::string("other marks and spaces"); };
  if (once) plays_once(check);
  return add_signal_button(remote, name, signal, check);
}

}  // namespace

Status add_protocol_button(Remote& remote, const char* name, std::string_view protocol,
                           const ProtocolParameters& given) {
  static Signal signal;
  if (Status encoded = encode_protocol(protocol, given, signal); !encoded) return encoded;
  if (!protocol_offered(protocol))
    return fail(ErrorKind::BadInput,
                std::string(protocol) + " is a name for recognising only: the table builds buttons from its fuller rows");
  // A row the engine builds from only is checked by its marks and spaces.
  if (recognised_only_by_timings(protocol)) {
    std::string what(protocol);
    for (int i = 0; i < given.count; ++i)
      what += std::string(" ") + given.items[i].name + "=" + std::to_string(given.items[i].value);
    return add_button_sending_alike(remote, name, signal, what, sent_once(signal));
  }
  ProtocolDecoding expected;
  decode_signal(signal, expected);
  SignalCheck check;
  check.what = decoding_text(expected);
  double carrier_hz = 0;
  protocol_timing(protocol, carrier_hz, check.own_unit_us);
  // The code alone must carry the parameters; with its repeat code, the protocol too.
  // The row asked for is read as well where its signal alone reads as a row
  // the table prefers (Aiwa2's single frame is Aiwa's, NEC2-f16's NEC-f16's).
  check.reads_as_asked = [&expected, protocol](const Signal& played, bool with_repeat) {
    const ProtocolDecoding decoding = decoded(played);
    if (!with_repeat) return same_parameters(decoding, expected);
    return same_decoding(decoding, expected) ||
           (decoding.protocol != nullptr && protocol_named(decoding.protocol, protocol) && same_parameters(decoding, expected));
  };
  check.read_as = [](const Signal& played) { return decoding_text(decoded(played)); };
  if (sent_once(signal)) plays_once(check);
  return add_signal_button(remote, name, signal, check);
}

Status add_irp_button(Remote& remote, const char* name, std::string_view irp_text) {
  static Signal signal;
  if (Status encoded = encode_irp(irp_text, ProtocolParameters{}, signal); !encoded) return encoded;
  // A text that repeats nothing sends its frame once per press, as a row of the table would.
  return add_button_sending_alike(remote, name, signal, "the IRP text", sent_once(signal));
}

Status add_window_button(Window& window, const char* name, const std::function<Status(Remote&)>& add) {
  Remote remote = remote_header_from_window(window);
  remote.buttons.resize(static_cast<std::size_t>(button_count()));  // only their number counts
  if (Status added = add(remote); !added) return added;
  if (remote.buttons.size() == 1) {
    window.set_text(control::kFiller, remote.filler.c_str());
    window.set_text(control::kDataClock, remote.data_clock.c_str());
    window.set_text(control::kRepeatCode, remote.repeat_code.c_str());
    if (window.get_number(control::kPacketCount) == 0) window.set_text(control::kPacketCount, remote.packet_count.c_str());
  }
  add_button(name, remote.buttons.back().code.c_str());
  refresh_button_list(window);
  window.list_select(control::kButtonList, button_count() - 1);
  show_selected_button(window);
  return {};
}

Status add_protocol_button(Window& window, const char* name, std::string_view protocol,
                           const ProtocolParameters& given) {
  return add_window_button(window, name,
                           [&](Remote& remote) { return add_protocol_button(remote, name, protocol, given); });
}
