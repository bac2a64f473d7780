// Tasmota's IRsend commands, one a line, a name before it or not ("Power:
// IRsend {...}"): the protocol form, JSON with "Protocol", "Bits" and "Data"
// (the frame's bits in the order they are sent, the first the highest), sent
// through the protocol table's row for that protocol; or the raw form, the
// carrier (0: 38 kHz; under 1000: kilohertz) and a comma, then the timings,
// plain ("9000,4500,...") or compact: "+N" a new mark and "-N" a new space
// in microseconds, a letter one of the first 26 distinct values again, in
// order of their first appearance, a capital as a mark and a small letter as
// a space. Written: the protocol form where the button decodes to one of the
// protocols below and renders back, the compact raw form otherwise.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/protocol_bridge.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"
#include "signal/compare.h"

namespace {

constexpr std::string_view kCommand = "irsend";
constexpr std::size_t kLetters = 26;
constexpr double kCompactStepUs = 5;  // the compact form's timings are rounded to it
constexpr std::uint64_t kMaxCarrierHz = 500000;

// Where a field of the table's row stands in Tasmota's Data: bits [shift,
// shift + bits) of it, sent least significant bit first (so reversed in Data).
struct DataField {
  const char* parameter;
  int shift;
  int bits;
};

struct TasmotaProtocol {
  const char* name;  // as Tasmota names it
  int bits;
  const char* row;
  std::uint64_t fixed;       // bits of Data outside the fields, as the protocol has them
  std::array<DataField, 4> fields;
};

const TasmotaProtocol kProtocols[] = {
    {"NEC", 32, "NEC1", 0, {{{"D", 24, 8}, {"S", 16, 8}, {"F", 8, 8}, {"E", 0, 8}}}},
    {"SAMSUNG", 32, "NECx2", 0, {{{"D", 24, 8}, {"S", 16, 8}, {"F", 8, 8}, {"E", 0, 8}}}},
    {"SONY", 12, "Sony12", 0, {{{"F", 5, 7}, {"D", 0, 5}}}},
    {"SONY", 15, "Sony15", 0, {{{"F", 8, 7}, {"D", 0, 8}}}},
    {"SONY", 20, "Sony20", 0, {{{"F", 13, 7}, {"D", 8, 5}, {"S", 0, 8}}}},
    {"JVC", 16, "JVC", 0, {{{"D", 8, 8}, {"F", 0, 8}}}},
    // 0x4004 is the vendor's two bytes 02 20 sent least significant bit first.
    {"PANASONIC", 48, "Panasonic", 0x400400000000, {{{"D", 24, 8}, {"S", 16, 8}, {"F", 8, 8}, {"E", 0, 8}}}},
};

std::uint64_t reversed(std::uint64_t value, int bits) {
  std::uint64_t turned = 0;
  for (int i = 0; i < bits; ++i) turned |= ((value >> i) & 1) << (bits - 1 - i);
  return turned;
}

std::uint64_t field_of(std::uint64_t data, const DataField& field) {
  return reversed((data >> field.shift) & ((std::uint64_t{1} << field.bits) - 1), field.bits);
}

// The row and values that send protocol's Data; false with why.
bool protocol_signal(const TasmotaProtocol& protocol, std::uint64_t data, ProtocolSignal& out, std::string& why) {
  out = {protocol.row, {}};
  for (const DataField& field : protocol.fields)
    if (field.parameter != nullptr) out.values.push_back({field.parameter, static_cast<std::int64_t>(field_of(data, field))});
  const std::int64_t f = protocol_value(out.values, "F", 0), e = protocol_value(out.values, "E", -1);
  std::erase_if(out.values, [](const ProtocolValue& v) { return v.name == "E"; });
  if (out.protocol == std::string("Panasonic")) {
    const std::uint64_t vendor = data & 0xFFFF00000000;
    if (vendor != protocol.fixed) return why = "PANASONIC: a vendor other than Panasonic's 4004", false;
    const std::int64_t d = protocol_value(out.values, "D", 0), s = protocol_value(out.values, "S", 0);
    if (e != (d ^ s ^ f)) return why = "PANASONIC: the check byte is not D^S^F", false;
  } else if (e >= 0 && e != 255 - f) {
    if (out.protocol != std::string("NEC1")) return why = std::string(protocol.name) + ": the command's second byte is not its complement", false;
    out.protocol = "NEC-f16";
    out.values.push_back({"E", e});
  }
  return true;
}

// Data for a decoding, where one of the protocols sends it.
bool data_of(const ProtocolSignal& decoding, const TasmotaProtocol*& protocol, std::uint64_t& data) {
  for (const TasmotaProtocol& candidate : kProtocols) {
    const bool f16 = decoding.protocol == "NEC-f16" && candidate.row == std::string("NEC1");
    if (decoding.protocol != candidate.row && !f16) continue;
    std::vector<ProtocolValue> values = decoding.values;
    const std::int64_t f = protocol_value(values, "F", 0);
    if (protocol_value(values, "E", -1) < 0) {
      const std::int64_t d = protocol_value(values, "D", 0), s = protocol_value(values, "S", 0);
      values.push_back({"E", candidate.row == std::string("Panasonic") ? (d ^ s ^ f) : 255 - f});
    }
    data = candidate.fixed;
    bool fits = true;
    for (const DataField& field : candidate.fields) {
      if (field.parameter == nullptr) continue;
      const std::int64_t value = protocol_value(values, field.parameter, -1);
      if (value < 0 || value >= (std::int64_t{1} << field.bits)) fits = false;
      else data |= reversed(static_cast<std::uint64_t>(value), field.bits) << field.shift;
    }
    if (!fits) continue;
    protocol = &candidate;
    return true;
  }
  return false;
}

bool is_comment(std::string_view line) {
  line = trim_blanks(line);
  return line.empty() || line.front() == '#';
}

// The name before "IRsend" and what follows it; false for a line without it.
bool split_line(std::string_view line, std::string_view& name, std::string_view& argument) {
  for (std::size_t at = 0; at + kCommand.size() <= line.size(); ++at) {
    if (!equals_ignoring_case(line.substr(at, kCommand.size()), kCommand)) continue;
    const std::size_t after = at + kCommand.size();
    if (after < line.size() && line[after] != ' ' && line[after] != '\t') continue;
    name = trim_blanks(line.substr(0, at));
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    name = trim_blanks(name);
    argument = trim_blanks(line.substr(after));
    return true;
  }
  return false;
}

bool read_protocol_form(std::string_view argument, SignalButton& button, std::string& why, bool& left_out) {
  const nlohmann::json json = nlohmann::json::parse(argument, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return why = "not valid JSON", false;
  const std::string name = json.contains("Protocol") && json["Protocol"].is_string() ? json["Protocol"].get<std::string>() : "";
  const std::int64_t bits = json.contains("Bits") && json["Bits"].is_number_integer() ? json["Bits"].get<std::int64_t>() : 0;
  std::uint64_t data = 0;
  if (!json.contains("Data")) return why = "no \"Data\"", false;
  if (json["Data"].is_string()) {
    if (!parse_unsigned(json["Data"].get<std::string>(), data)) return why = "\"Data\" is not a number", false;
  } else if (json["Data"].is_number_unsigned()) {
    data = json["Data"].get<std::uint64_t>();
  } else {
    return why = "\"Data\" is not a number", false;
  }
  left_out = true;
  for (const TasmotaProtocol& protocol : kProtocols) {
    if (!equals_ignoring_case(name, protocol.name) || bits != protocol.bits) continue;
    ProtocolSignal signal;
    if (!protocol_signal(protocol, data, signal, why)) return false;
    const Status rendered = render_protocol(signal, button.signal);
    if (!rendered) why = rendered.message();
    return rendered.ok();
  }
  why = "the protocol " + quoted_excerpt(name) + " of " + std::to_string(bits) + " bits is not read (NEC, SAMSUNG, SONY, JVC and PANASONIC are)";
  return false;
}

// "+8570-4240+550-1580C-510..." or "9000,4500,..." after the carrier.
bool read_raw_form(std::string_view argument, SignalButton& button, std::string& why) {
  const std::size_t comma = argument.find(',');
  std::uint64_t carrier = 0;
  if (comma == std::string_view::npos || !parse_unsigned(trim_blanks(argument.substr(0, comma)), carrier) ||
      carrier > kMaxCarrierHz)
    return why = "a raw code begins with its carrier and a comma", false;
  const double carrier_hz = carrier == 0 ? kDefaultCarrierHz : carrier < 1000 ? static_cast<double>(carrier) * 1000.0 : static_cast<double>(carrier);
  if (carrier_hz > static_cast<double>(kMaxCarrierHz)) return why = "a carrier above 500 kHz", false;
  std::vector<std::uint32_t> values;  // the compact form's letters
  TimingSequence recording;
  const std::string_view text = argument.substr(comma + 1);
  bool next_mark = true;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ',' || c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    bool mark = next_mark;
    std::uint32_t us = 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const std::size_t letter = static_cast<std::size_t>(c >= 'a' ? c - 'a' : c - 'A');
      if (letter >= values.size()) return why = std::string("the letter ") + c + " names no value before it", false;
      mark = c <= 'Z';
      us = values[letter];
      ++i;
    } else {
      if (c == '+' || c == '-') {
        mark = c == '+';
        ++i;
      }
      std::uint64_t number = 0;
      const std::size_t begin = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number <= UINT32_MAX) number = number * 10 + static_cast<std::uint64_t>(text[i++] - '0');
      if (i == begin || number == 0 || number > UINT32_MAX) return why = "unexpected " + quoted_excerpt(text.substr(begin, 8)), false;
      us = static_cast<std::uint32_t>(number);
      if (c == '+' || c == '-') {
        if (values.size() < kLetters) values.push_back(us);
      }
    }
    if (!timing_append(recording, mark, us)) return why = "more timings than a signal holds", false;
    next_mark = !mark;
  }
  if (recording.count() == 0) return why = "the code holds no mark", false;
  signal_from_press(timing_entries(recording), carrier_hz, 0, button.signal);
  return true;
}

std::string compact(const std::vector<std::uint32_t>& durations) {
  std::vector<std::uint32_t> values;
  std::string text;
  for (std::size_t i = 0; i < durations.size(); ++i) {
    const bool mark = i % 2 == 0;
    const auto us = static_cast<std::uint32_t>(std::max(kCompactStepUs, std::round(durations[i] / kCompactStepUs) * kCompactStepUs));
    const auto known = std::find(values.begin(), values.end(), us);
    if (known != values.end()) {
      text += static_cast<char>((mark ? 'A' : 'a') + (known - values.begin()));
    } else {
      text.append(1, mark ? '+' : '-').append(std::to_string(us));
      if (values.size() < kLetters) values.push_back(us);
    }
  }
  return text;
}

const TimingSequence& first_frame(const Signal& signal) { return signal.intro.count() > 0 ? signal.intro : signal.repeat; }

}  // namespace

bool sniff_tasmota(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, argument;
    return split_line(line, name, argument) && !argument.empty();
  }
  return false;
}

bool read_tasmota(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, argument;
    if (!split_line(line, name, argument)) return error = line_error(lines.number(), "no IRsend command"), false;
    SignalButton button(name.empty() ? unnamed_button(remote.buttons.size() + remote.notes.size()) : std::string(name));
    std::string why;
    bool left_out = false;
    const bool ok = !argument.empty() && argument.front() == '{' ? read_protocol_form(argument, button, why, left_out)
                                                                  : read_raw_form(argument, button, why);
    if (!ok && left_out) {
      remote.notes.push_back("left out \"" + button.name + "\" (line " + std::to_string(lines.number()) + "): " + why);
      continue;
    }
    if (!ok) return error = line_error(lines.number(), why), false;
    remote.buttons.push_back(std::move(button));
  }
  if (remote.buttons.empty() && remote.notes.empty()) return error = "holds no IRsend command", false;
  return true;
}

bool write_tasmota(const SignalRemote& remote, std::string& text, std::string& error) {
  text.clear();
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const SignalButton& button = remote.buttons[i];
    std::string name = button.name.empty() ? unnamed_button(i) : button.name;
    name = name_for_line(name);
    // The command's own word inside a name would be taken for the command.
    for (std::size_t at = 0; at + kCommand.size() <= name.size(); ++at)
      if (equals_ignoring_case(std::string_view(name).substr(at, kCommand.size()), kCommand)) name[at + 2] = '-';
    ProtocolSignal decoding;
    const TasmotaProtocol* protocol = nullptr;
    std::uint64_t data = 0;
    if (recognise_protocol(button.signal, decoding) && data_of(decoding, protocol, data)) {
      ProtocolSignal signal;
      Signal rendered;
      std::string why;
      if (protocol_signal(*protocol, data, signal, why) && render_protocol(signal, rendered) &&
          compare_timings(without_final_gap(timing_entries(first_frame(rendered))),
                          without_final_gap(timing_entries(first_frame(button.signal))), kReceiverTolerance)
              .within) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(data));
        text += name + ": IRsend {\"Protocol\":\"" + protocol->name + "\",\"Bits\":" + std::to_string(protocol->bits) +
                ",\"Data\":\"" + hex + "\"}\n";
        continue;
      }
    }
    const std::vector<std::uint32_t> durations = press_durations(button.signal);
    if (durations.empty()) return error = "\"" + button.name + "\" sends nothing", false;
    text += name + ": IRsend " + std::to_string(std::lround(button.signal.carrier_hz)) + "," + compact(durations) + "\n";
  }
  return true;
}
