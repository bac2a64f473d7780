// Broadlink codes as a file: one code a line, "NAME: CODE" or a bare code,
// base64 or hexadecimal ("#" begins a comment line); or Home Assistant's
// store of learned codes, JSON whose "data" holds a remote per device and a
// code (or a list of codes, whose first is taken) per command. Written: the
// lines, base64.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/broadlink_code.h"
#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/text_lines.h"
#include "signal/code_layout.h"

namespace {

constexpr std::uint8_t kInfraredPacket = 0x26;
constexpr std::uint8_t kRadioPackets[] = {0xB2, 0xD7};  // 433 and 315 MHz
constexpr std::size_t kHeaderBytes = 4;
constexpr std::uint8_t kLongDuration = 0x00;  // two bytes follow
constexpr std::uint32_t kMaxTicks = 0xFFFF;
constexpr std::size_t kPacketAlignment = 16;  // the devices take packets of whole blocks
constexpr double kBroadlinkCarrierHz = 38000;
constexpr std::string_view kBase64Prefix = "b64:";

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool from_hex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

bool from_base64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return false;
  bytes.clear();
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int value = base64_value(c);
    if (value < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  return true;
}

std::string to_base64(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t held = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t chunk = std::uint32_t{bytes[i]} << 16;
    if (held > 1) chunk |= std::uint32_t{bytes[i + 1]} << 8;
    if (held > 2) chunk |= bytes[i + 2];
    text += kBase64Alphabet[(chunk >> 18) & 63];
    text += kBase64Alphabet[(chunk >> 12) & 63];
    text += held > 1 ? kBase64Alphabet[(chunk >> 6) & 63] : '=';
    text += held > 2 ? kBase64Alphabet[chunk & 63] : '=';
  }
  return text;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : bytes) text.append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 15]);
  return text;
}

// The bytes of a code given either way. Hexadecimal digits alone are read as
// hexadecimal: a packet's base64 begins "JgB" (or "sgB", "1wB" for radio).
bool code_bytes(std::string_view code, std::vector<std::uint8_t>& bytes) {
  code = trim_blanks(code);
  if (code.substr(0, kBase64Prefix.size()) == kBase64Prefix) return from_base64(code.substr(kBase64Prefix.size()), bytes);
  return from_hex(code, bytes) || from_base64(code, bytes);
}

bool looks_like_packet(std::string_view code) {
  std::vector<std::uint8_t> bytes;
  return code_bytes(code, bytes) && bytes.size() >= kHeaderBytes &&
         (bytes[0] == kInfraredPacket || std::find(std::begin(kRadioPackets), std::end(kRadioPackets), bytes[0]) !=
                                             std::end(kRadioPackets));
}

// "NAME: CODE" or "CODE"; a name holds no ":", and neither does a code but for "b64:".
void split_line(std::string_view line, std::string_view& name, std::string_view& code) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || trim_blanks(line.substr(0, colon)) == "b64") {
    name = {};
    code = trim_blanks(line);
    return;
  }
  name = trim_blanks(line.substr(0, colon));
  code = trim_blanks(line.substr(colon + 1));
}

bool is_comment(std::string_view line) {
  line = trim_blanks(line);
  return line.empty() || line.front() == '#';
}

std::string json_text(std::string_view text) { return std::string(without_byte_order_mark(text)); }

bool is_home_assistant_store(const nlohmann::json& json) {
  return json.is_object() && json.contains("data") && json["data"].is_object();
}

}  // namespace

Result<std::string> broadlink_encode(const Signal& signal, BroadlinkText text) {
  std::vector<std::uint32_t> durations = press_durations(signal);
  if (durations.empty()) return fail(ErrorKind::BadInput, "the signal sends nothing");
  if (durations.size() % 2 == 1) durations.push_back(static_cast<std::uint32_t>(kCopyPauseMs * 1000));
  std::vector<std::uint8_t> packet{kInfraredPacket, 0, 0, 0};
  for (std::uint32_t us : durations) {
    const auto ticks = static_cast<std::uint32_t>(
        std::clamp<long>(std::lround(us / kBroadlinkTickUs), 1, static_cast<long>(kMaxTicks)));
    if (ticks < 256) {
      packet.push_back(static_cast<std::uint8_t>(ticks));
    } else {
      packet.insert(packet.end(), {kLongDuration, static_cast<std::uint8_t>(ticks >> 8), static_cast<std::uint8_t>(ticks)});
    }
  }
  const std::size_t length = packet.size() - kHeaderBytes;
  if (length > 0xFFFF) return fail(ErrorKind::Capacity, "more timings than a Broadlink packet holds");
  packet[2] = static_cast<std::uint8_t>(length);
  packet[3] = static_cast<std::uint8_t>(length >> 8);
  while (packet.size() % kPacketAlignment != 0) packet.push_back(0);
  return text == BroadlinkText::Base64 ? to_base64(packet) : to_hex(packet);
}

Status broadlink_decode(std::string_view code, Signal& out) {
  signal_clear(out);
  std::vector<std::uint8_t> bytes;
  if (!code_bytes(code, bytes)) return fail(ErrorKind::BadInput, "neither base64 nor hexadecimal");
  if (bytes.size() < kHeaderBytes) return fail(ErrorKind::BadInput, "shorter than a Broadlink packet's header");
  if (std::find(std::begin(kRadioPackets), std::end(kRadioPackets), bytes[0]) != std::end(kRadioPackets))
    return fail(ErrorKind::Unsupported, "a radio code, not an infrared one");
  if (bytes[0] != kInfraredPacket) return fail(ErrorKind::BadInput, "not a Broadlink infrared packet (it does not begin with 26)");
  const std::size_t length = bytes[2] | (std::size_t{bytes[3]} << 8);
  if (kHeaderBytes + length > bytes.size())
    return fail(ErrorKind::BadInput, "cut short: " + std::to_string(bytes.size() - kHeaderBytes) + " of " +
                                         std::to_string(length) + " bytes of timings");
  std::vector<std::uint32_t> durations;
  for (std::size_t i = kHeaderBytes; i < kHeaderBytes + length;) {
    std::uint32_t ticks = bytes[i++];
    if (ticks == kLongDuration) {
      if (i + 2 > kHeaderBytes + length) return fail(ErrorKind::BadInput, "cut short inside a long duration");
      ticks = (std::uint32_t{bytes[i]} << 8) | bytes[i + 1];
      i += 2;
    }
    if (ticks == 0) break;  // padding inside the counted length, as some encoders leave it
    durations.push_back(static_cast<std::uint32_t>(std::lround(ticks * kBroadlinkTickUs)));
  }
  if (durations.empty()) return fail(ErrorKind::BadInput, "the packet holds no timings");
  if (!signal_from_press(durations, kBroadlinkCarrierHz, 0, out))
    return fail(ErrorKind::Capacity, "more timings than a signal holds");
  return {};
}

bool sniff_broadlink(std::string_view text) {
  const std::string json = json_text(text);
  if (!json.empty() && json.front() == '{') {
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_discarded())
      return is_home_assistant_store(parsed) && parsed.contains("key") && parsed["key"].is_string() &&
             parsed["key"].get<std::string>().find("broadlink") != std::string::npos;
  }
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, code;
    split_line(line, name, code);
    return looks_like_packet(code);
  }
  return false;
}

namespace {

void add_code(SignalRemote& remote, std::string name, std::string_view code, const std::string& where) {
  SignalButton button(std::move(name));
  const Status decoded = broadlink_decode(code, button.signal);
  if (!decoded) {
    remote.notes.push_back("left out \"" + button.name + "\" (" + where + "): " + decoded.message());
    return;
  }
  remote.buttons.push_back(std::move(button));
}

bool read_store(const nlohmann::json& store, SignalFile& out, std::string& error) {
  for (const auto& [device, commands] : store["data"].items()) {
    if (!commands.is_object()) {
      error = "\"data\": " + quoted_excerpt(device) + " is not an object of commands";
      return false;
    }
    SignalRemote& remote = out.remotes.emplace_back();
    remote.name = device;
    for (const auto& [command, code] : commands.items()) {
      const nlohmann::json& first = code.is_array() && !code.empty() ? code.front() : code;
      if (!first.is_string()) {
        remote.notes.push_back("left out \"" + command + "\" (\"" + device + "\"): its code is not a text");
        continue;
      }
      add_code(remote, command, first.get<std::string>(), "\"" + device + "\"");
    }
  }
  if (out.remotes.empty()) return error = "\"data\" holds no device", false;
  return true;
}

}  // namespace

bool read_broadlink(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.clear();
  const std::string json = json_text(text);
  if (!json.empty() && json.front() == '{') {
    // JSON is a store of learned codes; anything else that begins so, lines of codes.
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_discarded()) {
      if (!is_home_assistant_store(parsed)) return error = "not a store of Broadlink codes", false;
      return read_store(parsed, out, error);
    }
  }
  SignalRemote& remote = out.remotes.emplace_back();
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, code;
    split_line(line, name, code);
    std::vector<std::uint8_t> bytes;
    if (!code_bytes(code, bytes)) {
      error = line_error(lines.number(), quoted_excerpt(code) + " is neither base64 nor hexadecimal");
      return false;
    }
    add_code(remote, name.empty() ? unnamed_button(remote.buttons.size()) : std::string(name), code,
             "line " + std::to_string(lines.number()));
  }
  if (remote.buttons.empty() && remote.notes.empty()) return error = "holds no Broadlink code", false;
  return true;
}

namespace {

bool write_codes(const SignalRemote& remote, BroadlinkText form, std::string& text, std::string& error) {
  text.clear();
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const Result<std::string> code = broadlink_encode(remote.buttons[i].signal, form);
    if (!code) return error = "\"" + remote.buttons[i].name + "\": " + code.message(), false;
    std::string name = remote.buttons[i].name.empty() ? unnamed_button(i) : remote.buttons[i].name;
    name = name_for_line(name);
    text += name + ": " + *code + "\n";
  }
  return true;
}

}  // namespace

bool write_broadlink(const SignalRemote& remote, std::string& text, std::string& error) {
  return write_codes(remote, BroadlinkText::Base64, text, error);
}

bool write_broadlink_hex(const SignalRemote& remote, std::string& text, std::string& error) {
  return write_codes(remote, BroadlinkText::Hex, text, error);
}

// The hexadecimal lines are read as Broadlink's: this row only writes them.
bool sniff_broadlink_hex(std::string_view /*text*/) { return false; }
