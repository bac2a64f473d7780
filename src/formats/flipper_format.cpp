// Flipper infrared files ("Filetype: IR signals file"): key: value lines, a
// "name:" line starting each signal. A raw signal is its timings ("data:",
// microseconds), carrier and duty cycle; a parsed one a protocol with its
// address and command, rendered by the protocol engine. Written: parsed where
// the engine recognises the button as one of the Flipper protocols and the
// protocol renders it back, raw otherwise.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"
#include "signal/compare.h"

namespace {

constexpr std::string_view kSignalsFile = "IR signals file";
constexpr std::string_view kLibraryFile = "IR library file";
constexpr double kDefaultDuty = 0.33;
constexpr std::uint64_t kMaxFrequencyHz = 1000000;

// Where a protocol parameter sits in the address or the command (both 32 bits,
// written as four bytes, least significant first).
struct FlipperField {
  const char* parameter;
  bool in_command;
  int shift;
  int bits;
  const char* complement_of;  // written as the 8-bit complement of this parameter when the decoding leaves it out
};

struct FlipperProtocol {
  const char* flipper;   // as the file names it
  const char* protocol;  // the protocol table's row that renders it
  const char* family;    // decodings of the protocol's relatives that may be written as it
  FlipperField fields[6];
};

constexpr FlipperProtocol kFlipperProtocols[] = {
    {"NEC", "NEC1", "NEC", {{"D", false, 0, 8, nullptr}, {"F", true, 0, 8, nullptr}}},
    {"NECext", "NEC-f16", "NEC",
     {{"D", false, 0, 8, nullptr}, {"S", false, 8, 8, "D"}, {"F", true, 0, 8, nullptr}, {"E", true, 8, 8, "F"}}},
    {"NEC42", "Aiwa", "Aiwa", {{"D", false, 0, 8, nullptr}, {"S", false, 8, 5, nullptr}, {"F", true, 0, 8, nullptr}}},
    {"NEC42ext", "NEC42ext", "NEC42ext", {{"D", false, 0, 26, nullptr}, {"F", true, 0, 16, nullptr}}},
    {"Samsung32", "NECx2", "NECx", {{"D", false, 0, 8, nullptr}, {"S", false, 0, 8, nullptr}, {"F", true, 0, 8, nullptr}}},
    {"RC5", "RC5", "RC5", {{"D", false, 0, 5, nullptr}, {"F", true, 0, 6, nullptr}}},
    {"RC5X", "RC5", "RC5", {{"D", false, 0, 5, nullptr}, {"F", true, 0, 7, nullptr}}},
    {"RC6", "RC6", "RC6", {{"D", false, 0, 8, nullptr}, {"F", true, 0, 8, nullptr}}},
    {"SIRC", "Sony12", "Sony12", {{"D", false, 0, 5, nullptr}, {"F", true, 0, 7, nullptr}}},
    {"SIRC15", "Sony15", "Sony15", {{"D", false, 0, 8, nullptr}, {"F", true, 0, 7, nullptr}}},
    {"SIRC20", "Sony20", "Sony20", {{"D", false, 0, 5, nullptr}, {"S", false, 5, 8, nullptr}, {"F", true, 0, 7, nullptr}}},
    {"Kaseikyo", "Kaseikyo", "Kaseikyo",
     {{"M", false, 0, 8, nullptr}, {"N", false, 8, 8, nullptr}, {"D", false, 16, 4, nullptr},
      {"S", false, 20, 8, nullptr}, {"F", true, 0, 8, nullptr}, {"E", true, 8, 4, nullptr}}},
    {"RCA", "RCA", "RCA", {{"D", false, 0, 4, nullptr}, {"F", true, 0, 8, nullptr}}},
    {"Pioneer", "Pioneer", "Pioneer", {{"D", false, 0, 8, nullptr}, {"F", true, 0, 8, nullptr}}},
};

const FlipperProtocol* find_flipper_protocol(std::string_view name) {
  for (const FlipperProtocol& protocol : kFlipperProtocols)
    if (equals_ignoring_case(name, protocol.flipper)) return &protocol;
  return nullptr;
}

std::vector<ProtocolValue> protocol_values(const FlipperProtocol& protocol, std::uint32_t address,
                                           std::uint32_t command) {
  std::vector<ProtocolValue> values;
  for (const FlipperField& field : protocol.fields) {
    if (field.parameter == nullptr) break;
    const std::uint32_t source = field.in_command ? command : address;
    const std::uint64_t mask = (std::uint64_t{1} << field.bits) - 1;
    values.push_back({field.parameter, static_cast<std::int64_t>((source >> field.shift) & mask)});
  }
  return values;
}

// The address and command that give values under protocol; false when a value
// is missing or does not fit its field.
bool place_values(const FlipperProtocol& protocol, const std::vector<ProtocolValue>& values, std::uint32_t& address,
                  std::uint32_t& command) {
  address = command = 0;
  for (const FlipperField& field : protocol.fields) {
    if (field.parameter == nullptr) break;
    std::int64_t value = protocol_value(values, field.parameter, -1);
    if (value < 0 && field.complement_of != nullptr) value = 255 - protocol_value(values, field.complement_of, 255);
    if (value < 0 || value >= (std::int64_t{1} << field.bits)) return false;
    (field.in_command ? command : address) |= static_cast<std::uint32_t>(value) << field.shift;
  }
  return true;
}

// "07 00 00 00": four hexadecimal bytes, least significant first.
bool parse_bytes(std::string_view text, std::uint32_t& value) {
  value = 0;
  int count = 0;
  for (std::string_view word = next_word(text); !word.empty(); word = next_word(text), ++count) {
    std::uint64_t byte = 0;
    if (count == 4 || word.size() != 2 || !parse_unsigned("0x" + std::string(word), byte)) return false;
    value |= static_cast<std::uint32_t>(byte) << (8 * count);
  }
  return count == 4;
}

std::string bytes_text(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                value >> 24);
  return text;
}

// The key and value of "key: value"; false for a line without ": ".
bool split_field(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  key = trim_blanks(line.substr(0, colon));
  value = trim_blanks(line.substr(colon + 1));
  return true;
}

// One signal as its lines give it, before it is rendered.
struct FlipperSignal {
  std::string name;
  unsigned line = 0;
  std::string type;
  std::string protocol;
  bool has_address = false, has_command = false, has_frequency = false;
  std::uint32_t address = 0, command = 0;
  double frequency_hz = 0;
  double duty = kDefaultDuty;
  std::vector<std::uint32_t> data;
};

// Renders signal into remote, or notes why it is left out; false with error for a malformed one.
bool finish_signal(const FlipperSignal& signal, SignalRemote& remote, std::string& error) {
  auto missing = [&](const char* key) {
    error = line_error(signal.line, "signal \"" + signal.name + "\" has no " + key + " line");
    return false;
  };
  SignalButton button(signal.name);
  if (signal.type == "raw") {
    if (!signal.has_frequency) return missing("frequency:");
    if (signal.data.empty()) return missing("data:");
    if (signal.data.size() > kMaxTimings) {
      error = line_error(signal.line, "more than " + std::to_string(kMaxTimings) + " timings");
      return false;
    }
    signal_from_recording(signal.data, signal.frequency_hz, signal.duty, button.signal);
  } else if (signal.type == "parsed") {
    if (signal.protocol.empty()) return missing("protocol:");
    if (!signal.has_address) return missing("address:");
    if (!signal.has_command) return missing("command:");
    const FlipperProtocol* protocol = find_flipper_protocol(signal.protocol);
    if (protocol == nullptr) {
      error = line_error(signal.line, "unknown protocol " + quoted_excerpt(signal.protocol));
      return false;
    }
    std::string problem;
    if (!render_protocol(protocol->protocol, protocol_values(*protocol, signal.address, signal.command),
                         button.signal, problem)) {
      remote.notes.push_back("left out \"" + signal.name + "\" (line " + std::to_string(signal.line) + "): " +
                             protocol->flipper + ": " + problem);
      return true;
    }
  } else {
    return missing("type: raw or type: parsed");
  }
  remote.buttons.push_back(std::move(button));
  return true;
}

// Reads one "key: value" of the signal being read; false with error.
bool read_field(std::string_view key, std::string_view value, unsigned line, FlipperSignal& signal,
                std::string& error) {
  auto bad = [&](const std::string& what) {
    error = line_error(line, what);
    return false;
  };
  if (key == "type") {
    if (value != "raw" && value != "parsed") return bad("type must be raw or parsed, not " + quoted_excerpt(value));
    signal.type = std::string(value);
  } else if (key == "protocol") {
    signal.protocol = std::string(value);
  } else if (key == "address" || key == "command") {
    std::uint32_t number = 0;
    if (!parse_bytes(value, number)) return bad(std::string(key) + " must be four hexadecimal bytes");
    (key == "address" ? signal.address : signal.command) = number;
    (key == "address" ? signal.has_address : signal.has_command) = true;
  } else if (key == "frequency") {
    std::uint64_t hz = 0;
    if (!parse_unsigned(value, hz) || hz > kMaxFrequencyHz) return bad("frequency must be a number of hertz");
    signal.frequency_hz = static_cast<double>(hz);
    signal.has_frequency = true;
  } else if (key == "duty_cycle") {
    if (!parse_decimal(value, signal.duty) || signal.duty > 1) return bad("duty_cycle must be a fraction from 0 to 1");
  } else if (key == "data") {
    for (std::string_view word = next_word(value); !word.empty(); word = next_word(value)) {
      std::uint64_t us = 0;
      if (!parse_unsigned(word, us) || us == 0 || us > UINT32_MAX)
        return bad(quoted_excerpt(word) + " is not a duration in microseconds");
      if (signal.data.size() > kMaxTimings) return bad("more than " + std::to_string(kMaxTimings) + " timings");
      signal.data.push_back(static_cast<std::uint32_t>(us));
    }
  } else {
    return bad("unknown key " + quoted_excerpt(key));
  }
  return true;
}

std::string one_line(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

// The Flipper protocol that renders the button as it is, with its address and command.
const FlipperProtocol* parsed_form(const Signal& signal, std::uint32_t& address, std::uint32_t& command) {
  std::string protocol;
  std::vector<ProtocolValue> values;
  if (!recognise_protocol(signal, protocol, values)) return nullptr;
  for (const FlipperProtocol& candidate : kFlipperProtocols) {
    if (protocol.rfind(candidate.family, 0) != 0 || !place_values(candidate, values, address, command)) continue;
    Signal rendered;
    std::string problem;
    if (!render_protocol(candidate.protocol, protocol_values(candidate, address, command), rendered, problem))
      continue;
    const TimingDeviation deviation = compare_timings(without_final_gap(timing_entries(rendered.intro)),
                                                      without_final_gap(timing_entries(signal.intro)),
                                                      kReceiverTolerance);
    if (deviation.within) return &candidate;
  }
  return nullptr;
}

}  // namespace

bool sniff_flipper(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    std::string_view key, value;
    return split_field(line, key, value) && key == "Filetype" && (value == kSignalsFile || value == kLibraryFile);
  }
  return false;
}

bool read_flipper(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  FlipperSignal signal;
  bool in_signal = false;
  bool header_seen = false;
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    std::string_view key, value;
    if (!split_field(line, key, value)) {
      error = line_error(lines.number(), "expected \"key: value\", found " + quoted_excerpt(line));
      return false;
    }
    if (key == "Filetype" || key == "Version") {
      if (in_signal) {
        error = line_error(lines.number(), std::string(key) + " inside a signal");
        return false;
      }
      header_seen = header_seen || key == "Filetype";
      continue;
    }
    if (!header_seen) {
      error = line_error(lines.number(), "the file does not begin with \"Filetype: IR signals file\"");
      return false;
    }
    if (key == "name") {
      if (in_signal && !finish_signal(signal, remote, error)) return false;
      signal = FlipperSignal{};
      signal.name = std::string(value);
      signal.line = lines.number();
      in_signal = true;
      continue;
    }
    if (!in_signal) {
      error = line_error(lines.number(), std::string(key) + " before the first name: line");
      return false;
    }
    if (!read_field(key, value, lines.number(), signal, error)) return false;
  }
  if (in_signal && !finish_signal(signal, remote, error)) return false;
  if (remote.buttons.empty() && remote.notes.empty()) {
    error = "holds no signal";
    return false;
  }
  return true;
}

bool write_flipper(const SignalRemote& remote, std::string& text, std::string& /*error*/) {
  text = "Filetype: IR signals file\nVersion: 1\n";
  char number[32];
  for (const SignalButton& button : remote.buttons) {
    text += "# \nname: " + one_line(button.name) + "\n";
    std::uint32_t address = 0, command = 0;
    if (const FlipperProtocol* protocol = parsed_form(button.signal, address, command)) {
      text += std::string("type: parsed\nprotocol: ") + protocol->flipper + "\naddress: " + bytes_text(address) +
              "\ncommand: " + bytes_text(command) + "\n";
      continue;
    }
    const Signal& signal = button.signal;
    std::snprintf(number, sizeof number, "%ld", std::lround(signal.carrier_hz));
    text += std::string("type: raw\nfrequency: ") + number + "\n";
    std::snprintf(number, sizeof number, "%.6f", signal.duty > 0 ? signal.duty : kDefaultDuty);
    text += std::string("duty_cycle: ") + number + "\ndata:";
    for (std::uint32_t duration : timing_entries(signal.intro)) text.append(1, ' ').append(std::to_string(duration));
    text += "\n";
  }
  return true;
}
