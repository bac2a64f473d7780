#include "irp/protocol_engine.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "irp/irp_decode.h"
#include "irp/irp_model.h"
#include "irp/irp_render.h"
#include "irp/irp_walk.h"
#include "irp/protocol_table.h"
#include "signal/frame_split.h"

namespace {

// Between the intro and the repeat of a signal whose intro ends on a mark.
constexpr std::uint32_t kJoiningGapUs = 100000;

// A row that wins against another when both fit, while its condition (a node
// of the row's own protocol, -1: always) holds for the row's parameters.
struct Preference {
  int over;
  int condition;
};

struct EngineProtocol {
  const char* name;
  irp::Protocol parsed;
  irp::Sections sections;
  irp::DecodePlan plan;
  int parameter_bits;   // how many values its parameters can take, in bits: fewer is more specific
  std::string problem;  // empty when the protocol can be built from
  std::string decode_problem;  // empty when it can be recognised
  bool decode_only = false;    // recognised, never offered to build a button from
  bool common = false;         // one of the protocols remotes send most
  bool reject_repeatless = false;
  // The protocol has a repeat that is not its first frame again: a press that
  // never reaches it is a shorter press of something else as well.
  bool distinct_repeat = false;
  double frequency_lower = 0, frequency_upper = 0;  // Hz; 0: no bound
  std::vector<Preference> preferences;
};

int table_parses = 0;

int range_width(std::int64_t min, std::int64_t max) {
  const auto values = static_cast<std::uint64_t>(max - min);
  return values == 0 ? 0 : 64 - std::countl_zero(values);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Names as the hints write them: case aside, and a space for an underscore.
bool same_row_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) {
      return c == ' ' ? '_' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

int row_named(std::string_view name) {
  for (int i = 0; i < kProtocolTableSize; ++i)
    if (same_row_name(kProtocolTable[i].name, name)) return i;
  return -1;
}

bool number_hint(std::string_view value, double& out, std::string& error) {
  const std::string text(value);
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) {
    error = "hint value \"" + text + "\" is not a number";
    return false;
  }
  return true;
}

// The entries of a prefer-over list: names, and "CONDITION ; NAME" pairs whose
// condition (after a comma) waits for the name after the next semicolon.
bool preference_list(EngineProtocol& p, std::string_view list, std::string& condition, std::string& error) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = trimmed(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (entry.empty()) continue;
    const int over = row_named(entry);
    if (over < 0 && condition.empty() && entry.find_first_of("()=<>!&|") != std::string_view::npos) {
      condition = entry;
      continue;
    }
    int node = -1;
    if (!condition.empty()) {
      const Result<int> parsed = irp::parse_irp_expression(condition, p.parsed);
      if (!parsed) {
        error = parsed.message();
        return false;
      }
      node = *parsed;
    }
    condition.clear();
    if (over >= 0) p.preferences.push_back({over, node});  // a row the table lacks is no rival
  }
  return true;
}

bool read_hints(EngineProtocol& p, std::string_view hints, std::string& error) {
  std::string key;
  std::string condition;
  while (!hints.empty()) {
    const std::size_t semicolon = hints.find(';');
    const std::string_view hint = trimmed(hints.substr(0, semicolon));
    hints = semicolon == std::string_view::npos ? std::string_view{} : hints.substr(semicolon + 1);
    if (hint.empty()) continue;
    const std::size_t equals = hint.find('=');
    const std::string_view name = equals == std::string_view::npos ? hint : hint.substr(0, equals);
    const bool is_key = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-_") == std::string_view::npos;
    if (!is_key) {
      if (key != "prefer-over") {
        error = "hint \"" + std::string(hint) + "\" is not key=value";
        return false;
      }
      if (!preference_list(p, hint, condition, error)) return false;
      continue;
    }
    key = std::string(name);
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : hint.substr(equals + 1);
    double number = 0;
    if (key == "prefer-over") {
      if (!preference_list(p, value, condition, error)) return false;
    } else if (key == "relative-tolerance") {
      if (!number_hint(value, p.plan.hints.relative_tolerance, error)) return false;
    } else if (key == "absolute-tolerance") {
      if (!number_hint(value, p.plan.hints.absolute_tolerance_us, error)) return false;
    } else if (key == "minimum-leadout") {
      if (!number_hint(value, p.plan.hints.minimum_leadout_us, error)) return false;
    } else if (key == "frequency-lower") {
      if (!number_hint(value, p.frequency_lower, error)) return false;
    } else if (key == "frequency-upper") {
      if (!number_hint(value, p.frequency_upper, error)) return false;
    } else if (key == "frequency-tolerance") {
      if (!number_hint(value, number, error)) return false;
      // Negative: any carrier. The bounds count from the protocol's own carrier.
      if (number >= 0 && p.parsed.carrier_hz > 0) {
        p.frequency_lower = std::max(1.0, p.parsed.carrier_hz - number);
        p.frequency_upper = p.parsed.carrier_hz + number;
      }
    } else if (key == "reject-repeatless") {
      p.reject_repeatless = value == "true";
    } else if (key == "common") {
      p.common = value == "true";
    } else if (key == "decode-only") {
      p.decode_only = value == "true";
    } else if (key == "decodable") {
      if (value == "false") p.decode_problem = "the table marks it as not decodable";
    } else if (key != "alt_name") {
      error = "unknown hint \"" + key + "\"";
      return false;
    }
  }
  return true;
}

bool same_part(const irp::SectionPart& a, const irp::SectionPart& b) {
  return a.stream == b.stream && a.first_item == b.first_item && a.end_item == b.end_item;
}

void parse_row(int index, EngineProtocol& p) {
  const ProtocolRow& row = kProtocolTable[index];
  p.name = row.name;
  Result<irp::Protocol> parsed = irp::parse_irp(row.irp);
  Result<irp::Sections> sections = parsed ? irp::split_sections(*parsed) : parsed.error();
  if (parsed) p.parsed = std::move(*parsed);
  if (!sections) {
    p.problem = sections.message();
    p.decode_problem = p.problem;
    return;
  }
  p.sections = std::move(*sections);
  std::string error;
  if (!read_hints(p, row.hints, error)) {
    p.problem = "decoder hints: " + error;
    p.decode_problem = p.problem;
    return;
  }
  if (p.decode_problem.empty()) {
    Result<irp::DecodePlan> plan = irp::build_decode_plan(p.parsed, p.sections, p.plan.hints);
    if (plan)
      p.plan = std::move(*plan);
    else
      p.decode_problem = plan.message();
  }
  p.parameter_bits = 0;
  for (int v : p.parsed.parameters) {
    const irp::Variable& parameter = p.parsed.variables[static_cast<std::size_t>(v)];
    p.parameter_bits += range_width(parameter.min, parameter.max);
  }
  const auto& intro = p.sections.intro.parts;
  const auto& repeat = p.sections.repeat.parts;
  p.distinct_repeat = !repeat.empty() && !intro.empty() &&
                      std::none_of(intro.begin(), intro.end(),
                                   [&](const irp::SectionPart& part) { return same_part(part, repeat.front()); });
}

std::vector<EngineProtocol> parse_table() {
  ++table_parses;
  std::vector<EngineProtocol> protocols(static_cast<std::size_t>(kProtocolTableSize));
  for (int i = 0; i < kProtocolTableSize; ++i) parse_row(i, protocols[static_cast<std::size_t>(i)]);
  return protocols;
}

const std::vector<EngineProtocol>& table() {
  static const std::vector<EngineProtocol> protocols = parse_table();
  return protocols;
}

std::mutex decode_mutex;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const EngineProtocol* find_protocol(std::string_view name) {
  for (const EngineProtocol& p : table())
    if (same_name(p.name, name)) return &p;
  return nullptr;
}

const irp::Variable& parameter_of(const EngineProtocol& p, int v) {
  return p.parsed.variables[static_cast<std::size_t>(v)];
}

std::string parameter_list(const EngineProtocol& p) {
  std::string list;
  for (int v : p.parsed.parameters) list += (list.empty() ? "" : ", ") + parameter_of(p, v).name;
  return list;
}

std::string range_text(const irp::Variable& parameter) {
  return std::to_string(parameter.min) + ".." + std::to_string(parameter.max);
}

void copy_name(char (&to)[8], const std::string& from) {
  std::snprintf(to, sizeof to, "%s", from.c_str());
}

void fill_decoding(const EngineProtocol& p, const irp::Values& values, ProtocolDecoding& out) {
  out.protocol = p.name;
  out.parameters.count = 0;
  for (int v : p.parsed.parameters) {
    ProtocolParameter& item = out.parameters.items[out.parameters.count++];
    copy_name(item.name, parameter_of(p, v).name);
    item.value = values.value[v];
  }
}

// ---- choosing among the protocols that fit -----------------------------------------------

struct Candidate {
  const EngineProtocol* protocol;
  irp::RunResult run;
  double carrier_miss;
  bool complete;    // the run starts where the protocol starts and reaches its repeat, if it has one of its own
  bool repeatless;  // ... and the protocol is a row that wants its repeat shown
};

// A rarer row wins against a common one only when it fixes more than a byte
// of what the common row leaves free (Fujitsu and JVC-48 against Kaseikyo,
// but not RC5-7F against StreamZap, nor XMP-1 against XMP).
constexpr int kMoreSpecificBits = 8;

// A row whose run lacks the repeat it wants prefers nothing.
bool prefers(const Candidate& a, const Candidate& b) {
  if (a.repeatless) return false;
  if (b.protocol->common && !a.protocol->common &&
      a.protocol->parameter_bits + kMoreSpecificBits >= b.protocol->parameter_bits)
    return false;
  const auto over = static_cast<int>(b.protocol - table().data());
  for (const Preference& preference : a.protocol->preferences) {
    if (preference.over != over) continue;
    std::int64_t holds = 1;
    if (preference.condition < 0 ||
        (irp::evaluate(a.protocol->parsed, preference.condition, a.run.values, holds) && holds != 0))
      return true;
  }
  return false;
}

// Two protocols may both fit within the tolerances where one fits closely and
// the other only loosely, such as a unit of 444 us read as one of 417 us.
constexpr double kLooseFit = 0.15;  // a miss of 15 % of what a duration may miss, on average
constexpr double kFarBetter = 0.5;  // ... and twice what the other one misses

bool fits_far_better(const Candidate& a, const Candidate& b) {
  return b.run.miss > kLooseFit && a.run.miss < kFarBetter * b.run.miss;
}

// The run that explains more of the timings first; then the one that fits far
// more closely; then the row that the table prefers over the other; then a
// common row; then the run that is the whole protocol; then the more specific
// protocol; then more frames; then the one whose first frame is the one it
// repeats (a single NEC frame is NEC2, not NEC1); then the nearer carrier;
// then the table's order.
bool better(const Candidate& a, const Candidate& b) {
  // A row the table prefers wins even where the other explains more copies
  // (Denon over the Denon{1} that a learned Denon button repeats), unless it
  // is only a family name kept for recognising.
  const bool a_prefers = !a.protocol->decode_only && prefers(a, b);
  const bool b_prefers = !b.protocol->decode_only && prefers(b, a);
  if (a_prefers != b_prefers) return a_prefers;
  if (a.run.end != b.run.end) return a.run.end > b.run.end;
  if (fits_far_better(a, b) != fits_far_better(b, a)) return fits_far_better(a, b);
  if (prefers(a, b) != prefers(b, a)) return prefers(a, b);
  if (a.protocol->common != b.protocol->common) return a.protocol->common;
  if (a.complete != b.complete) return a.complete;
  if (a.protocol->parameter_bits != b.protocol->parameter_bits)
    return a.protocol->parameter_bits < b.protocol->parameter_bits;
  if (a.run.frames != b.run.frames) return a.run.frames > b.run.frames;
  if (a.run.starts_in_repeat != b.run.starts_in_repeat) return a.run.starts_in_repeat;
  if (a.carrier_miss != b.carrier_miss) return a.carrier_miss < b.carrier_miss;
  return a.protocol < b.protocol;
}

bool best_at(std::span<const std::uint32_t> durations, std::size_t start, double carrier_hz, Candidate& best) {
  best.protocol = nullptr;
  irp::forget_matches();
  // Most rows fail at their first mark: the run they would fill is only made for those that fit.
  static Candidate candidate;
  for (const EngineProtocol& p : table()) {
    if (!p.decode_problem.empty()) continue;
    if (carrier_hz > 0 && ((p.frequency_lower > 0 && carrier_hz < p.frequency_lower) ||
                           (p.frequency_upper > 0 && carrier_hz > p.frequency_upper)))
      continue;
    candidate.protocol = &p;
    if (!irp::decode_run(p.parsed, p.plan, durations, start, candidate.run)) continue;
    const irp::RunResult& run = candidate.run;
    // Without a repeat: the frame sent once. A protocol that sends only its
    // repeat, or a run that begins in it, shows a repeat with a second copy.
    const bool repeatless = p.plan.intro_frames == 0 || run.starts_in_repeat
                                ? run.repeat_frames <= p.plan.repeat_frames
                                : run.repeat_frames == 0;
    // A row that must show its repeat is refused without it where its repeat
    // differs from its first frame (Roku's first frame is also a NEC frame);
    // a row that repeats its one frame whole is still that frame sent once
    // (a single NEC frame is NEC2, the row the table prefers over NEC).
    if (p.reject_repeatless && p.distinct_repeat && repeatless) continue;
    candidate.complete = !(run.starts_in_repeat && p.plan.intro_frames > 0) && !(p.distinct_repeat && repeatless);
    candidate.carrier_miss = carrier_hz > 0 && p.parsed.carrier_hz > 0
                                 ? std::fabs(std::log(carrier_hz / p.parsed.carrier_hz))
                                 : 0;
    if (best.protocol == nullptr || better(candidate, best)) best = candidate;
  }
  return best.protocol != nullptr;
}

bool next_group(std::span<const std::uint32_t> durations, std::size_t from, double carrier_hz, DecodedGroup& out) {
  out.decoding.protocol = nullptr;
  out.decoding.parameters.count = 0;
  out.first = out.end = durations.size();
  out.frames = 0;
  for (std::size_t start = from + (from % 2); start < durations.size();
       start = next_pause(durations, start, kFrameStartGapUs) + 1) {
    Candidate best{};
    if (!best_at(durations, start, carrier_hz, best)) continue;
    fill_decoding(*best.protocol, best.run.values, out.decoding);
    out.first = start;
    out.end = best.run.end;
    out.frames = best.run.frames;
    return true;
  }
  return false;
}

// A signal's sequences one after the other, as a recording would hold them.
std::span<const std::uint32_t> join_sequences(const Signal& signal) {
  static std::uint32_t joined[3 * kMaxTimings + 2];
  std::size_t count = 0;
  for (const TimingSequence* sequence : {&signal.intro, &signal.repeat, &signal.ending}) {
    const std::span<const std::uint32_t> entries = timing_entries(*sequence);
    if (entries.empty()) continue;
    if (count % 2 == 1 && count < std::size(joined)) joined[count++] = kJoiningGapUs;
    for (std::uint32_t duration : entries) {
      if (count == std::size(joined)) break;  // longer signals decode from what fits
      joined[count++] = duration;
    }
  }
  return {joined, count};
}

Status set_parameters(const EngineProtocol& p, const ProtocolParameters& given, irp::Values& values) {
  values = irp::Values{};
  const std::string name = p.name;
  if (given.count < 0 || given.count > kMaxProtocolParameters) {
    return fail(ErrorKind::BadInput, name + ": too many parameters");
  }
  for (int g = 0; g < given.count; ++g) {
    const ProtocolParameter& item = given.items[g];
    const std::string letter(item.name, strnlen(item.name, sizeof item.name));
    int found = -1;
    for (int v : p.parsed.parameters)
      if (same_name(parameter_of(p, v).name, letter)) found = v;
    if (found < 0) {
      return fail(ErrorKind::BadInput, name + " has no parameter " + letter + " (it has " + parameter_list(p) + ")");
    }
    const irp::Variable& parameter = parameter_of(p, found);
    if (irp::is_known(values, found)) {
      return fail(ErrorKind::BadInput, name + ": " + parameter.name + " is given twice");
    }
    if (item.value < parameter.min || item.value > parameter.max) {
      return fail(ErrorKind::BadInput, name + ": " + parameter.name + "=" + std::to_string(item.value) +
                                           " is out of range " + range_text(parameter));
    }
    irp::set_value(values, found, item.value);
  }
  for (int v : p.parsed.parameters) {
    if (irp::is_known(values, v)) continue;
    const irp::Variable& parameter = parameter_of(p, v);
    std::int64_t value = 0;
    if (parameter.default_value < 0) {
      return fail(ErrorKind::BadInput, name + " needs " + parameter.name + " (" + range_text(parameter) + ")");
    }
    if (!irp::evaluate(p.parsed, parameter.default_value, values, value)) {
      return fail(ErrorKind::BadInput, name + ": the default of " + parameter.name + " cannot be computed");
    }
    irp::set_value(values, v, value);
  }
  if (!irp::set_initial_values(p.parsed, values))
    return fail(ErrorKind::BadInput, name + ": the first value of a name cannot be computed");
  return {};
}

void append_text(char* text, std::size_t size, std::size_t& length, const char* part) {
  if (size == 0) return;
  const std::size_t room = size - 1 - length;
  const std::size_t add = std::min(room, std::strlen(part));
  std::memcpy(text + length, part, add);
  length += add;
  text[length] = '\0';
}

}  // namespace

Status encode_protocol(std::string_view protocol, const ProtocolParameters& given, Signal& out) {
  signal_clear(out);
  const EngineProtocol* p = find_protocol(protocol);
  if (p == nullptr) return fail(ErrorKind::NotFound, "unknown protocol \"" + std::string(protocol) + "\"");
  if (!p->problem.empty()) return fail(ErrorKind::Unsupported, std::string(p->name) + " cannot be used: " + p->problem);
  irp::Values values{};
  if (Status set = set_parameters(*p, given, values); !set) return set;
  // What the intro assigns holds in the repeat, and what the repeat assigns in the ending.
  Status rendered = irp::render_section(p->parsed, p->sections.intro, irp::Mode::Intro, values, out.intro);
  if (rendered) rendered = irp::render_section(p->parsed, p->sections.repeat, irp::Mode::Repeat, values, out.repeat);
  if (rendered) rendered = irp::render_section(p->parsed, p->sections.ending, irp::Mode::Ending, values, out.ending);
  if (!rendered) {
    signal_clear(out);
    return fail(ErrorKind::BadInput, std::string(p->name) + ": " + rendered.message());
  }
  out.carrier_hz = p->parsed.carrier_hz;
  out.duty = p->parsed.duty;
  return {};
}

Status encode_irp(std::string_view irp_text, const ProtocolParameters& given, Signal& out) {
  signal_clear(out);
  EngineProtocol p;
  p.name = "IRP";
  Result<irp::Protocol> parsed = irp::parse_irp(irp_text);
  if (!parsed) return fail(ErrorKind::BadInput, "IRP: " + parsed.message());
  p.parsed = std::move(*parsed);
  Result<irp::Sections> sections = irp::split_sections(p.parsed);
  if (!sections) return fail(ErrorKind::BadInput, "IRP: " + sections.message());
  p.sections = std::move(*sections);
  irp::Values values{};
  if (Status set = set_parameters(p, given, values); !set) return set;
  Status rendered = irp::render_section(p.parsed, p.sections.intro, irp::Mode::Intro, values, out.intro);
  if (rendered) rendered = irp::render_section(p.parsed, p.sections.repeat, irp::Mode::Repeat, values, out.repeat);
  if (rendered) rendered = irp::render_section(p.parsed, p.sections.ending, irp::Mode::Ending, values, out.ending);
  if (!rendered) {
    signal_clear(out);
    return fail(ErrorKind::BadInput, "IRP: " + rendered.message());
  }
  out.carrier_hz = p.parsed.carrier_hz;
  out.duty = p.parsed.duty;
  return {};
}

bool decode_signal(const Signal& signal, ProtocolDecoding& out) {
  table();
  const std::lock_guard<std::mutex> lock(decode_mutex);
  out.protocol = nullptr;
  out.parameters.count = 0;
  Candidate best{};
  if (!best_at(join_sequences(signal), 0, signal.carrier_hz, best)) return false;
  fill_decoding(*best.protocol, best.run.values, out);
  return true;
}

bool decode_timings(std::span<const std::uint32_t> durations_us, double carrier_hz, ProtocolDecoding& out) {
  DecodedGroup group;
  const bool found = decode_next_group(durations_us, 0, carrier_hz, group);
  out = group.decoding;
  return found;
}

bool decode_next_group(std::span<const std::uint32_t> durations_us, std::size_t from, double carrier_hz,
                       DecodedGroup& out) {
  table();
  const std::lock_guard<std::mutex> lock(decode_mutex);
  return next_group(durations_us, from, carrier_hz, out);
}

// "'text'" followed by why; appended piece by piece, which GCC 12 at -O3 does not mistake for an overlapping copy.
std::string quoted_problem(std::string_view text, const char* why) {
  std::string message;
  message.append("'").append(text).append("'").append(why);
  return message;
}

Result<ProtocolParameter> parse_parameter(std::string_view text) {
  ProtocolParameter out{};
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  bool named = !name.empty() && name.size() < sizeof out.name;
  for (char c : name) named = named && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
  if (equals == std::string_view::npos || !named)
    return fail(ErrorKind::BadInput, quoted_problem(text, " is not a parameter such as D=4"));
  const std::string_view digits = text.substr(equals + 1);
  std::int64_t value = 0;
  bool number = !digits.empty() && digits.size() <= 18;
  for (char c : digits) {
    number = number && c >= '0' && c <= '9';
    if (number) value = value * 10 + (c - '0');
  }
  if (!number) return fail(ErrorKind::BadInput, quoted_problem(text, ": the value is not a whole decimal number"));
  copy_name(out.name, std::string(name));
  out.value = value;
  return out;
}

void format_decoding(const ProtocolDecoding& decoding, char* text, std::size_t size) {
  if (size == 0) return;
  text[0] = '\0';
  std::size_t length = 0;
  const EngineProtocol* p = decoding.protocol != nullptr ? find_protocol(decoding.protocol) : nullptr;
  if (p == nullptr) {
    append_text(text, size, length, "unknown");
    return;
  }
  append_text(text, size, length, p->name);
  irp::Values values{};
  for (int i = 0; i < decoding.parameters.count && i < kMaxProtocolParameters; ++i)
    for (int v : p->parsed.parameters)
      if (same_name(parameter_of(*p, v).name, decoding.parameters.items[i].name))
        irp::set_value(values, v, decoding.parameters.items[i].value);
  for (int i = 0; i < decoding.parameters.count && i < kMaxProtocolParameters; ++i) {
    const ProtocolParameter& item = decoding.parameters.items[i];
    bool is_default = false;
    for (int v : p->parsed.parameters) {
      const irp::Variable& parameter = parameter_of(*p, v);
      std::int64_t default_value = 0;
      if (same_name(parameter.name, item.name) && parameter.default_value >= 0 &&
          irp::evaluate(p->parsed, parameter.default_value, values, default_value))
        is_default = default_value == item.value;
    }
    if (is_default) continue;
    char part[48];
    std::snprintf(part, sizeof part, " %.7s=%lld", item.name, static_cast<long long>(item.value));
    append_text(text, size, length, part);
  }
}

int protocol_count() { return static_cast<int>(table().size()); }

const char* protocol_name(int index) {
  if (index < 0 || index >= protocol_count()) return nullptr;
  return table()[static_cast<std::size_t>(index)].name;
}

int protocol_parameters(std::string_view protocol, ProtocolParameterInfo* out, int capacity) {
  const EngineProtocol* p = find_protocol(protocol);
  if (p == nullptr) return -1;
  int count = 0;
  for (int v : p->parsed.parameters) {
    if (count == capacity) break;
    const irp::Variable& parameter = parameter_of(*p, v);
    ProtocolParameterInfo& info = out[count++];
    copy_name(info.name, parameter.name);
    info.min = parameter.min;
    info.max = parameter.max;
    info.has_default = parameter.default_value >= 0;
  }
  return count;
}

bool protocol_timing(std::string_view protocol, double& carrier_hz, double& unit_us) {
  const EngineProtocol* p = find_protocol(protocol);
  if (p == nullptr) return false;
  carrier_hz = p->parsed.carrier_hz;
  unit_us = p->parsed.unit_us;
  return true;
}

const char* protocol_problem(int index) {
  if (index < 0 || index >= protocol_count()) return "no such protocol";
  const EngineProtocol& p = table()[static_cast<std::size_t>(index)];
  return p.problem.empty() ? nullptr : p.problem.c_str();
}

const char* protocol_decode_problem(int index) {
  if (index < 0 || index >= protocol_count()) return "no such protocol";
  const EngineProtocol& p = table()[static_cast<std::size_t>(index)];
  return p.decode_problem.empty() ? nullptr : p.decode_problem.c_str();
}

bool protocol_prefers(const ProtocolDecoding& winner, std::string_view loser) {
  const EngineProtocol* p = winner.protocol != nullptr ? find_protocol(winner.protocol) : nullptr;
  const EngineProtocol* other = find_protocol(loser);
  if (p == nullptr || other == nullptr) return false;
  irp::Values values{};
  for (int i = 0; i < winner.parameters.count && i < kMaxProtocolParameters; ++i)
    for (int v : p->parsed.parameters)
      if (same_name(parameter_of(*p, v).name, winner.parameters.items[i].name))
        irp::set_value(values, v, winner.parameters.items[i].value);
  Candidate a{p, {}, 0, false, false};
  a.run.values = values;
  Candidate b{other, {}, 0, false, false};
  return (p->common && !other->common) || prefers(a, b);
}

bool protocol_offered(std::string_view protocol) {
  const EngineProtocol* p = find_protocol(protocol);
  return p != nullptr && p->problem.empty() && !p->decode_only;
}

bool protocol_common(int index) {
  return index >= 0 && index < protocol_count() && table()[static_cast<std::size_t>(index)].common;
}

bool protocol_offered(int index) {
  if (index < 0 || index >= protocol_count()) return false;
  const EngineProtocol& p = table()[static_cast<std::size_t>(index)];
  return p.problem.empty() && !p.decode_only;
}

int protocol_table_parses() {
  table();
  return table_parses;
}
