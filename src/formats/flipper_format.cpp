// Flipper infrared files ("Filetype: IR signals file"): key: value lines, a
// "name:" line starting each signal. A raw signal is its timings ("data:",
// microseconds), carrier and duty cycle; a parsed one a protocol with its
// address and command, sent as the row of the protocol table that sends that
// protocol, at the carrier Flipper sends it at. Written: parsed where the
// engine recognises the button as one of the Flipper protocols and the
// protocol renders its first frame back, raw otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/press_recording.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"
#include "signal/compare.h"

namespace {

constexpr std::string_view kSignalsFile = "IR signals file";
constexpr std::string_view kLibraryFile = "IR library file";
constexpr double kDefaultDuty = 0.33;  // Flipper's, for raw signals without one and every parsed one
constexpr std::uint64_t kMaxFrequencyHz = 1000000;

// Where bits of a parameter of the table's row stand in Flipper's address or
// command (32 bits each, written as four bytes, least significant first).
struct FlipperField {
  const char* parameter;
  bool in_command;            // else in the address
  int shift;                  // the field's first bit in the address or command
  int bits;
  int at = 0;                 // ... and in the parameter (Kaseikyo spreads S and F over both)
  std::uint32_t implied = 0;  // parameter bits that the Flipper protocol's name stands for
  bool reversed = false;      // Flipper sends the field least significant bit first, the row most
};

constexpr FlipperField in_address(const char* parameter, int shift, int bits, int at = 0) {
  return {parameter, false, shift, bits, at};
}
constexpr FlipperField in_command(const char* parameter, int shift, int bits, int at = 0) {
  return {parameter, true, shift, bits, at};
}
constexpr FlipperField implying(FlipperField field, std::uint32_t bits) {
  field.implied = bits;
  return field;
}
constexpr FlipperField reversed(FlipperField field) {
  field.reversed = true;
  return field;
}

struct FlipperProtocol {
  const char* flipper;                   // as the file names it
  double carrier_hz;                     // Flipper sends it at this carrier, whatever the row says
  const char* row;                       // the table's row that sends it; nullptr when none does
  std::array<const char*, 4> decodings;  // the rows whose decodings may be written as it
  std::array<FlipperField, 7> fields;
  // Where the fields alone do not say it: the row or a value the others
  // decide, after the fields are read; false with why when no row sends them.
  bool (*finish)(ProtocolSignal& signal, std::string& why) = nullptr;
  // ... and a decoding put in the row's terms before its fields are placed; false when it cannot be.
  bool (*prepare)(ProtocolSignal& decoding) = nullptr;
};

std::int64_t& value_of(std::vector<ProtocolValue>& values, const char* name) {
  for (ProtocolValue& value : values)
    if (value.name == name) return value.value;
  return values.emplace_back(ProtocolValue{name, 0}).value;
}

void drop_value(std::vector<ProtocolValue>& values, const char* name) {
  std::erase_if(values, [name](const ProtocolValue& value) { return value.name == name; });
}

// NECext sends its command's second byte as it stands; where that is the
// first byte's complement, as it nearly always is, NEC1 sends the same frame
// and NEC's repeat frame after it, as Flipper does.
bool necext_row(ProtocolSignal& signal, std::string& /*why*/) {
  const bool complemented = value_of(signal.values, "E") == 255 - value_of(signal.values, "F");
  if (complemented) drop_value(signal.values, "E");
  signal.protocol = complemented ? "NEC1" : "NEC-f16";
  return true;
}

bool necext_decoding(ProtocolSignal& decoding) {
  if (protocol_value(decoding.values, "E", -1) < 0)
    decoding.values.push_back({"E", 255 - protocol_value(decoding.values, "F", 0)});
  return true;
}

// Flipper's Kaseikyo address is id << 24 | vendor << 8 | genre1 << 4 | genre2
// and its command 10 bits; the frame's last byte is the parity of the three
// before it, whatever the vendor: the bridge's row sends it so.
bool kaseikyo_parity(ProtocolSignal& signal, std::string& /*why*/) {
  signal.protocol = kKaseikyoVendorParity;
  return true;
}

// Panasonic and Denon-K are Kaseikyo frames of one vendor each, with the bytes cut otherwise.
bool kaseikyo_decoding(ProtocolSignal& decoding) {
  const std::int64_t device = protocol_value(decoding.values, "D", 0);
  const std::int64_t subdevice = protocol_value(decoding.values, "S", 0);
  const std::int64_t function = protocol_value(decoding.values, "F", 0);
  if (decoding.protocol == "Panasonic") {
    if ((device & 0xF) != 0) return false;
    decoding.values = {{"M", 0x02}, {"N", 0x20}, {"D", device >> 4}, {"S", subdevice}, {"F", function}};
  } else if (decoding.protocol == "Denon-K") {
    decoding.values = {
        {"M", 0x54}, {"N", 0x32}, {"D", device}, {"S", subdevice | ((function & 0xF) << 4)}, {"F", function >> 4}};
  }
  return true;
}

// Each Flipper protocol as the row of the protocol table that sends the same
// marks and spaces; Flipper's own timings differ from the rows' by a few percent.
const FlipperProtocol kFlipperProtocols[] = {
    {"NEC", 38000, "NEC1", {"NEC1", "NEC2"}, {in_address("D", 0, 8), in_command("F", 0, 8)}},
    {"NECext", 38000, "NEC1", {"NEC1", "NEC2", "NEC-f16", "NEC2-f16"},
     {in_address("D", 0, 8), in_address("S", 8, 8), in_command("F", 0, 8), in_command("E", 8, 8)},
     necext_row, necext_decoding},
    // Aiwa's repeat frame is its own (16,-8,1), where Flipper sends NEC's.
    {"NEC42", 38000, "Aiwa", {"Aiwa"}, {in_address("D", 0, 8), in_address("S", 8, 5), in_command("F", 0, 8)}},
    // 26 bits of address and 16 of command, none of them a complement: the table has no such row.
    {"NEC42ext", 38000, nullptr, {}, {}},
    {"Samsung32", 38000, "NECx2", {"NECx2", "NECx1"},
     {in_address("D", 0, 8), in_address("S", 0, 8), in_command("F", 0, 8)}},
    {"RC5", 36000, "RC5", {"RC5"}, {in_address("D", 0, 5), in_command("F", 0, 6)}},
    // The inverted second start bit: the table's seventh command bit.
    {"RC5X", 36000, "RC5", {"RC5"}, {in_address("D", 0, 5), implying(in_command("F", 0, 6), 0x40)}},
    {"RC6", 36000, "RC6", {"RC6"}, {in_address("D", 0, 8), in_command("F", 0, 8)}},
    {"SIRC", 40000, "Sony12", {"Sony12"}, {in_address("D", 0, 5), in_command("F", 0, 7)}},
    {"SIRC15", 40000, "Sony15", {"Sony15"}, {in_address("D", 0, 8), in_command("F", 0, 7)}},
    {"SIRC20", 40000, "Sony20", {"Sony20"}, {in_address("D", 0, 5), in_address("S", 5, 8), in_command("F", 0, 7)}},
    {"Kaseikyo", 38000, "Kaseikyo", {"Kaseikyo", "Panasonic", "Denon-K"},
     {in_address("M", 8, 8), in_address("N", 16, 8), in_address("D", 4, 4), in_address("S", 0, 4),
      in_command("S", 0, 4, 4), in_command("F", 4, 6), in_address("F", 24, 2, 6)},
     kaseikyo_parity, kaseikyo_decoding},
    // Flipper sends RCA at 38 kHz, as the table's RCA-38 row does.
    {"RCA", 38000, "RCA-38", {"RCA-38", "RCA"}, {reversed(in_address("D", 0, 4)), reversed(in_command("F", 0, 8))}},
    {"Pioneer", 40000, "Pioneer", {"Pioneer"}, {in_address("D", 0, 8), in_command("F", 0, 8)}},
};

const FlipperProtocol* find_flipper_protocol(std::string_view name) {
  for (const FlipperProtocol& protocol : kFlipperProtocols)
    if (equals_ignoring_case(name, protocol.flipper)) return &protocol;
  return nullptr;
}

std::uint32_t low_bits(std::uint32_t value, int bits) { return value & ((std::uint32_t{1} << bits) - 1); }

std::uint32_t reversed_bits(std::uint32_t value, int bits) {
  std::uint32_t turned = 0;
  for (int i = 0; i < bits; ++i) turned |= ((value >> i) & 1) << (bits - 1 - i);
  return turned;
}

// The signal Flipper sends for address and command: the row's marks and
// spaces at Flipper's carrier. False with why when no row sends them.
bool render_parsed(const FlipperProtocol& protocol, std::uint32_t address, std::uint32_t command, Signal& out,
                   std::string& why) {
  if (protocol.row == nullptr) {
    why = "the protocol table has no row that sends it";
    return false;
  }
  ProtocolSignal signal{protocol.row, {}};
  for (const FlipperField& field : protocol.fields) {
    if (field.parameter == nullptr) break;
    std::uint32_t bits = low_bits((field.in_command ? command : address) >> field.shift, field.bits);
    if (field.reversed) bits = reversed_bits(bits, field.bits);
    value_of(signal.values, field.parameter) |= (std::int64_t{bits} << field.at) | field.implied;
  }
  if (protocol.finish != nullptr && !protocol.finish(signal, why)) return false;
  if (const Status rendered = render_protocol(signal, out); !rendered) return why = rendered.message(), false;
  out.carrier_hz = protocol.carrier_hz;
  out.duty = kDefaultDuty;
  return true;
}

// The address and command that carry a decoding's values as protocol's
// fields; whether they send the same frame is for the rendering to tell.
bool place_values(const FlipperProtocol& protocol, const ProtocolSignal& decoding, std::uint32_t& address,
                  std::uint32_t& command) {
  address = command = 0;
  for (const FlipperField& field : protocol.fields) {
    if (field.parameter == nullptr) break;
    const std::int64_t value = protocol_value(decoding.values, field.parameter, -1);
    if (value < 0 || (value & field.implied) != field.implied) return false;
    std::uint32_t bits = low_bits(static_cast<std::uint32_t>(value >> field.at), field.bits);
    if (field.reversed) bits = reversed_bits(bits, field.bits);
    (field.in_command ? command : address) |= bits << field.shift;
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
    if (signal.data.size() > kMostTimings) {
      error = line_error(signal.line, "more than " + std::to_string(kMostTimings) + " timings");
      return false;
    }
    if (!signal_from_press(signal.data, signal.frequency_hz, signal.duty, button.signal)) {
      error = line_error(signal.line, "signal \"" + signal.name + "\" does not fit a signal");
      return false;
    }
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
    if (!render_parsed(*protocol, signal.address, signal.command, button.signal, problem)) {
      remote.notes.push_back("left out \"" + signal.name + "\" (line " + std::to_string(signal.line) + "): " +
                             protocol->flipper + ": " + problem);
      ++remote.left_out;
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
      if (signal.data.size() > kMostTimings) return bad("more than " + std::to_string(kMostTimings) + " timings");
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

const TimingSequence& first_frame(const Signal& signal) { return signal.intro.count() > 0 ? signal.intro : signal.repeat; }

bool names_one_of(const std::array<const char*, 4>& rows, const std::string& protocol) {
  return std::any_of(rows.begin(), rows.end(), [&](const char* row) { return row != nullptr && protocol == row; });
}

// The Flipper protocol that sends the button's first frame as it is, with its address and command.
const FlipperProtocol* parsed_form(const Signal& signal, std::uint32_t& address, std::uint32_t& command) {
  ProtocolSignal decoded;
  if (!recognise_protocol(signal, decoded)) return nullptr;
  for (const FlipperProtocol& candidate : kFlipperProtocols) {
    ProtocolSignal decoding = decoded;
    if (!names_one_of(candidate.decodings, decoded.protocol) ||
        (candidate.prepare != nullptr && !candidate.prepare(decoding)) ||
        !place_values(candidate, decoding, address, command))
      continue;
    Signal rendered;
    std::string why;
    if (!render_parsed(candidate, address, command, rendered, why)) continue;
    const TimingDeviation deviation = compare_timings(without_final_gap(timing_entries(first_frame(rendered))),
                                                      without_final_gap(timing_entries(first_frame(signal))),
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
