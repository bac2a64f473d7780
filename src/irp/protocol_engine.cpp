#include "irp/protocol_engine.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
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

struct EngineProtocol {
  const char* name;
  irp::Protocol parsed;
  irp::Sections sections;
  irp::DecodePlan plan;
  int parameter_bits;   // how many values its parameters can take, in bits: fewer is more specific
  std::string problem;  // empty when the protocol can be used
};

int table_parses = 0;

int range_width(std::int64_t min, std::int64_t max) {
  const auto values = static_cast<std::uint64_t>(max - min);
  return values == 0 ? 0 : 64 - std::countl_zero(values);
}

std::vector<EngineProtocol> parse_table() {
  ++table_parses;
  std::vector<EngineProtocol> protocols(static_cast<std::size_t>(kProtocolTableSize));
  for (int i = 0; i < kProtocolTableSize; ++i) {
    EngineProtocol& p = protocols[static_cast<std::size_t>(i)];
    p.name = kProtocolTable[i].name;
    std::string error;
    if (!irp::parse_irp(kProtocolTable[i].irp, p.parsed, error) || !irp::split_sections(p.parsed, p.sections, error) ||
        !irp::build_decode_plan(p.parsed, p.sections, p.plan, error)) {
      p.problem = error;
      continue;
    }
    p.parameter_bits = 0;
    for (int v : p.parsed.parameters) {
      const irp::Variable& parameter = p.parsed.variables[static_cast<std::size_t>(v)];
      p.parameter_bits += range_width(parameter.min, parameter.max);
    }
  }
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
};

// More frames explained first; then the more specific protocol; then the one
// whose first frame is the one it repeats (a single NEC frame is NEC2, not
// NEC1); then the nearer carrier; then the table's order.
bool better(const Candidate& a, const Candidate& b) {
  if (a.run.frames != b.run.frames) return a.run.frames > b.run.frames;
  if (a.protocol->parameter_bits != b.protocol->parameter_bits)
    return a.protocol->parameter_bits < b.protocol->parameter_bits;
  if (a.run.starts_in_repeat != b.run.starts_in_repeat) return a.run.starts_in_repeat;
  if (a.carrier_miss != b.carrier_miss) return a.carrier_miss < b.carrier_miss;
  return a.protocol < b.protocol;
}

bool best_at(std::span<const std::uint32_t> durations, std::size_t start, double carrier_hz, Candidate& best) {
  best.protocol = nullptr;
  for (const EngineProtocol& p : table()) {
    if (!p.problem.empty()) continue;
    Candidate candidate{&p, {}, 0};
    if (!irp::decode_run(p.parsed, p.plan, durations, start, candidate.run)) continue;
    candidate.carrier_miss = carrier_hz > 0 ? std::fabs(std::log(carrier_hz / p.parsed.carrier_hz)) : 0;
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

bool set_parameters(const EngineProtocol& p, const ProtocolParameters& given, irp::Values& values,
                    std::string& error) {
  values = irp::Values{};
  const std::string name = p.name;
  if (given.count < 0 || given.count > kMaxProtocolParameters) {
    error = name + ": too many parameters";
    return false;
  }
  for (int g = 0; g < given.count; ++g) {
    const ProtocolParameter& item = given.items[g];
    const std::string letter(item.name, strnlen(item.name, sizeof item.name));
    int found = -1;
    for (int v : p.parsed.parameters)
      if (same_name(parameter_of(p, v).name, letter)) found = v;
    if (found < 0) {
      error = name + " has no parameter " + letter + " (it has " + parameter_list(p) + ")";
      return false;
    }
    const irp::Variable& parameter = parameter_of(p, found);
    if (irp::is_known(values, found)) {
      error = name + ": " + parameter.name + " is given twice";
      return false;
    }
    if (item.value < parameter.min || item.value > parameter.max) {
      error = name + ": " + parameter.name + "=" + std::to_string(item.value) + " is out of range " +
              range_text(parameter);
      return false;
    }
    irp::set_value(values, found, item.value);
  }
  for (int v : p.parsed.parameters) {
    if (irp::is_known(values, v)) continue;
    const irp::Variable& parameter = parameter_of(p, v);
    std::int64_t value = 0;
    if (parameter.default_value < 0) {
      error = name + " needs " + parameter.name + " (" + range_text(parameter) + ")";
      return false;
    }
    if (!irp::evaluate(p.parsed, parameter.default_value, values, value)) {
      error = name + ": the default of " + parameter.name + " cannot be computed";
      return false;
    }
    irp::set_value(values, v, value);
  }
  return true;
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

bool encode_protocol(std::string_view protocol, const ProtocolParameters& given, Signal& out, std::string& error) {
  signal_clear(out);
  const EngineProtocol* p = find_protocol(protocol);
  if (p == nullptr) {
    error = "unknown protocol \"" + std::string(protocol) + "\"";
    return false;
  }
  if (!p->problem.empty()) {
    error = std::string(p->name) + " cannot be used: " + p->problem;
    return false;
  }
  irp::Values values{};
  if (!set_parameters(*p, given, values, error)) return false;
  const char* problem = nullptr;
  if (!irp::render_section(p->parsed, p->sections.intro, irp::Mode::Intro, values, out.intro, problem) ||
      !irp::render_section(p->parsed, p->sections.repeat, irp::Mode::Repeat, values, out.repeat, problem) ||
      !irp::render_section(p->parsed, p->sections.ending, irp::Mode::Ending, values, out.ending, problem)) {
    error = std::string(p->name) + ": " + problem;
    signal_clear(out);
    return false;
  }
  out.carrier_hz = p->parsed.carrier_hz;
  out.duty = p->parsed.duty;
  return true;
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

bool parse_parameter(std::string_view text, ProtocolParameter& out, std::string& error) {
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  bool named = !name.empty() && name.size() < sizeof out.name;
  for (char c : name) named = named && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
  if (equals == std::string_view::npos || !named) {
    error = quoted_problem(text, " is not a parameter such as D=4");
    return false;
  }
  const std::string_view digits = text.substr(equals + 1);
  std::int64_t value = 0;
  bool number = !digits.empty() && digits.size() <= 18;
  for (char c : digits) {
    number = number && c >= '0' && c <= '9';
    if (number) value = value * 10 + (c - '0');
  }
  if (!number) {
    error = quoted_problem(text, ": the value is not a whole decimal number");
    return false;
  }
  copy_name(out.name, std::string(name));
  out.value = value;
  return true;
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

int protocol_table_parses() {
  table();
  return table_parses;
}
