// ESPHome configuration (YAML) that sends raw codes: each
// "remote_transmitter.transmit_raw:" action with its "code:" list (marks
// positive, spaces negative, in microseconds; inline "[...]" over one or
// more lines, or a block of "- N" items) and "carrier_frequency:" ("38kHz",
// "38000Hz", "38000"; without it ESPHome sends the code unmodulated), named
// by the nearest "name:" before it. Read line by
// line: the keys that matter, wherever the configuration nests them.
// Written: a template button per button that transmits its code.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/text_lines.h"

namespace {

constexpr std::string_view kAction = "transmit_raw";
constexpr double kMaxCarrierHz = 500000;

std::string_view without_comment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' || line[i] == '\'') quoted = !quoted;
    if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

// "key: value" with the item's "- " before it or not; false for another line.
bool key_value(std::string_view line, std::string_view& key, std::string_view& value) {
  line = trim_blanks(line);
  if (line.substr(0, 2) == "- ") line = trim_blanks(line.substr(2));
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  key = trim_blanks(line.substr(0, colon));
  value = trim_blanks(line.substr(colon + 1));
  return true;
}

std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return std::string(value.substr(1, value.size() - 2));
  return std::string(value);
}

bool parse_carrier(std::string_view value, double& hz) {
  std::string text = unquoted(value);
  double scale = 1;
  auto ends_with = [&](std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends_with("kHz")) {
    scale = 1000;
    text.resize(text.size() - 3);
  } else if (ends_with("Hz")) {
    text.resize(text.size() - 2);
  }
  double number = 0;
  if (!parse_decimal(trim_blanks(text), number) || number * scale > kMaxCarrierHz) return false;
  hz = number * scale;
  return true;
}

// Appends the signed numbers of text ("9000, -4500" with "[" or "]" about them).
bool append_numbers(std::string_view text, std::vector<std::int64_t>& out, std::string_view& bad) {
  std::string cleaned(text);
  for (char& c : cleaned)
    if (c == ',' || c == '[' || c == ']') c = ' ';
  std::string_view rest = cleaned;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    const bool negative = word.front() == '-';
    std::uint64_t value = 0;
    if (!parse_unsigned(negative || word.front() == '+' ? word.substr(1) : word, value) || value == 0 || value > UINT32_MAX) {
      bad = text;
      return false;
    }
    out.push_back(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
  }
  return true;
}

struct RawAction {
  std::string name;
  unsigned line = 0;
  double carrier_hz = 0;
  std::vector<std::int64_t> code;
};

bool finish(const RawAction& action, SignalRemote& remote, std::string& error) {
  if (action.code.empty()) return error = line_error(action.line, "transmit_raw without a code: list"), false;
  TimingSequence recording;
  for (std::int64_t value : action.code)
    if (!timing_append(recording, value > 0, static_cast<std::uint32_t>(value > 0 ? value : -value)))
      return error = line_error(action.line, "more timings than a signal holds"), false;
  SignalButton button(action.name.empty() ? unnamed_button(remote.buttons.size()) : action.name);
  if (!signal_from_press(timing_entries(recording), action.carrier_hz, 0, button.signal))
    return error = line_error(action.line, "the code holds no mark"), false;
  remote.buttons.push_back(std::move(button));
  return true;
}

std::string yaml_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return quoted + "\"";
}

}  // namespace

bool sniff_esphome(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    std::string_view key, value;
    if (key_value(without_comment(line), key, value) && key.size() >= kAction.size() &&
        key.substr(key.size() - kAction.size()) == kAction)
      return true;
  }
  return false;
}

bool read_esphome(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  std::string name;
  RawAction action;
  bool in_action = false, in_list = false, in_block = false;
  TextLines lines(text);
  for (std::string_view raw; lines.next(raw);) {
    const std::string_view line = trim_blanks(without_comment(raw));
    if (line.empty()) continue;
    std::string_view bad;
    if (in_list) {  // an inline list over several lines
      if (!append_numbers(line, action.code, bad)) return error = line_error(lines.number(), "malformed code: " + quoted_excerpt(bad)), false;
      in_list = line.find(']') == std::string_view::npos;
      continue;
    }
    if (in_block && line.substr(0, 1) == "-" && line.find(':') == std::string_view::npos) {
      if (!append_numbers(line.substr(1), action.code, bad)) return error = line_error(lines.number(), "malformed code: " + quoted_excerpt(bad)), false;
      continue;
    }
    in_block = false;
    std::string_view key, value;
    if (!key_value(line, key, value)) continue;
    if (key.size() >= kAction.size() && key.substr(key.size() - kAction.size()) == kAction) {
      if (in_action && !finish(action, remote, error)) return false;
      action = RawAction{name, lines.number(), 0, {}};
      in_action = true;
    } else if (key == "name") {
      name = unquoted(value);
    } else if (in_action && key == "carrier_frequency") {
      if (!parse_carrier(value, action.carrier_hz))
        return error = line_error(lines.number(), "carrier_frequency " + quoted_excerpt(value) + " is not a frequency"), false;
    } else if (in_action && key == "code") {
      if (value.empty()) {
        in_block = true;
      } else if (value.front() == '[') {
        if (!append_numbers(value, action.code, bad)) return error = line_error(lines.number(), "malformed code: " + quoted_excerpt(bad)), false;
        in_list = value.find(']') == std::string_view::npos;
      } else {
        return error = line_error(lines.number(), "code: must be a list of durations"), false;
      }
    }
  }
  if (in_action && !finish(action, remote, error)) return false;
  if (remote.buttons.empty()) return error = "holds no transmit_raw action", false;
  return true;
}

bool write_esphome(const SignalRemote& remote, std::string& text, std::string& error) {
  text = "# Infrared buttons: each sends its raw code through remote_transmitter.\nbutton:\n";
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const SignalButton& button = remote.buttons[i];
    const std::vector<std::uint32_t> durations = press_durations(button.signal);
    if (durations.empty()) return error = "\"" + button.name + "\" sends nothing", false;
    text += "  - platform: template\n    name: " + yaml_quoted(button.name.empty() ? unnamed_button(i) : button.name) +
            "\n    on_press:\n      - remote_transmitter.transmit_raw:\n";
    if (button.signal.carrier_hz > 0)
      text += "          carrier_frequency: " + std::to_string(std::lround(button.signal.carrier_hz)) + "Hz\n";
    text += "          code: [";
    for (std::size_t k = 0; k < durations.size(); ++k)
      text += (k == 0 ? "" : ", ") + std::string(k % 2 == 0 ? "" : "-") + std::to_string(durations[k]);
    text += "]\n";
  }
  return true;
}
