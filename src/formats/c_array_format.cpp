// C arrays of raw timings, as microcontroller infrared libraries print a
// received code and take one to send: "uint16_t rawData[67] = {9000, 4500,
// ...};", marks and spaces in microseconds, mark first; one button per array,
// named by the array (or by a quoted name in the comment after it). The
// carrier is the "38 kHz" of that comment, or the last argument of a
// sendRaw(NAME, N, 38) call, or 38 kHz. Written: one array a button, its
// name and carrier in the comment after it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"

namespace {

constexpr std::uint64_t kMaxDurationUs = 0xFFFFFFFFu;
constexpr double kMinCarrierHz = 15000, kMaxCarrierHz = 500000;

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

struct ArrayText {
  std::string identifier;
  std::size_t values_begin, values_end;  // inside the braces
  std::size_t line_end;                  // the end of the line the array ends on
  unsigned line;
};

// text with its comments and string literals blanked out (their line ends
// kept), so that what they say is not taken for code.
std::string code_only(std::string_view text) {
  std::string code(text);
  for (std::size_t i = 0; i < code.size(); ++i) {
    std::size_t end = i;
    if (code.compare(i, 2, "//") == 0) {
      end = code.find('\n', i);
    } else if (code.compare(i, 2, "/*") == 0) {
      end = code.find("*/", i + 2);
      if (end != std::string::npos) end += 2;
    } else if (code[i] == '"') {
      end = code.find_first_of("\"\n", i + 1);
      if (end != std::string::npos && code[end] == '"') ++end;
    } else {
      continue;
    }
    if (end == std::string::npos) end = code.size();
    for (std::size_t k = i; k < end; ++k)
      if (code[k] != '\n') code[k] = ' ';
    i = end - 1;
  }
  return code;
}

// Each "IDENT[...] = {...}" of code (comments blanked), in order.
std::vector<ArrayText> find_arrays(std::string_view text) {
  std::vector<ArrayText> arrays;
  std::size_t counted = 0;  // the line of position counted, kept as the search goes on
  unsigned line = 1;
  auto line_at = [&](std::size_t position) {
    line += static_cast<unsigned>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                             text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
    counted = position;
    return line;
  };
  for (std::size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
    std::size_t open = at + 1;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])) != 0) ++open;
    if (open >= text.size() || text[open] != '{') continue;
    std::size_t back = at;
    while (back > 0 && std::isspace(static_cast<unsigned char>(text[back - 1])) != 0) --back;
    if (back == 0 || text[back - 1] != ']') continue;
    const std::size_t bracket = text.rfind('[', back - 1);
    if (bracket == std::string_view::npos) continue;
    std::size_t name_end = bracket;
    while (name_end > 0 && std::isspace(static_cast<unsigned char>(text[name_end - 1])) != 0) --name_end;
    std::size_t name_begin = name_end;
    while (name_begin > 0 && is_identifier_char(text[name_begin - 1])) --name_begin;
    if (name_begin == name_end) continue;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) continue;
    const std::size_t line_end = std::min(text.find('\n', close), text.size());
    arrays.push_back({std::string(text.substr(name_begin, name_end - name_begin)), open + 1, close, line_end,
                      line_at(name_begin)});
    at = close;
  }
  return arrays;
}

// The carrier a comment names: "38 kHz", "38kHz" or "38000 Hz"; 0 when none.
double comment_carrier(std::string_view comment) {
  for (std::size_t at = comment.find("Hz"); at != std::string_view::npos; at = comment.find("Hz", at + 2)) {
    const bool kilo = at > 0 && (comment[at - 1] == 'k' || comment[at - 1] == 'K');
    std::size_t end = kilo ? at - 1 : at;
    while (end > 0 && comment[end - 1] == ' ') --end;
    std::size_t begin = end;
    while (begin > 0 && (std::isdigit(static_cast<unsigned char>(comment[begin - 1])) != 0 || comment[begin - 1] == '.')) --begin;
    double value = 0;
    if (begin < end && parse_decimal(comment.substr(begin, end - begin), value)) {
      const double hz = kilo ? value * 1000 : value;
      if (hz >= kMinCarrierHz && hz <= kMaxCarrierHz) return hz;
    }
  }
  return 0;
}

// The quoted name in a comment, as the writer puts it; empty when none.
std::string comment_name(std::string_view comment) {
  const std::size_t open = comment.find('"');
  if (open == std::string_view::npos) return {};
  std::string name;
  for (std::size_t i = open + 1; i < comment.size(); ++i) {
    if (comment[i] == '\\' && i + 1 < comment.size()) {
      name += comment[++i];
    } else if (comment[i] == '"') {
      return name;
    } else {
      name += comment[i];
    }
  }
  return {};
}

// The carriers that sendRaw(NAME, N, KHZ) calls give, by array name.
std::map<std::string, double> send_carriers(std::string_view text) {
  std::map<std::string, double> carriers;
  for (std::size_t at = text.find("sendRaw"); at != std::string_view::npos; at = text.find("sendRaw", at + 1)) {
    const std::size_t open = text.find('(', at), close = text.find(')', at);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
    std::string_view arguments = text.substr(open + 1, close - open - 1);
    std::vector<std::string_view> parts;
    for (std::size_t comma; (comma = arguments.find(',')) != std::string_view::npos; arguments.remove_prefix(comma + 1))
      parts.push_back(trim_blanks(arguments.substr(0, comma)));
    parts.push_back(trim_blanks(arguments));
    std::uint64_t khz = 0;
    if (parts.size() == 3 && parse_unsigned(parts[2], khz) && khz >= 15 && khz <= 500)
      carriers[std::string(parts[0])] = static_cast<double>(khz) * 1000;
  }
  return carriers;
}

// The numbers between the braces; false with what is wrong.
bool read_values(std::string_view values, std::vector<std::uint32_t>& out, std::string& why) {
  std::string_view rest = values;
  while (!rest.empty()) {
    rest = trim_blanks(rest);
    if (rest.substr(0, 2) == "//") {
      const std::size_t end = rest.find('\n');
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
      continue;
    }
    if (rest.substr(0, 2) == "/*") {
      const std::size_t end = rest.find("*/");
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
      continue;
    }
    if (rest.empty()) break;
    if (rest.front() == ',' || rest.front() == '\n' || rest.front() == '\r') {
      rest.remove_prefix(1);
      continue;
    }
    std::size_t end = 0;
    while (end < rest.size() && std::isalnum(static_cast<unsigned char>(rest[end])) != 0) ++end;
    std::string_view word = rest.substr(0, std::max<std::size_t>(end, 1));
    std::string_view digits = word;
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' || digits.back() == 'L'))
      digits.remove_suffix(1);
    std::uint64_t value = 0;
    if (!parse_unsigned(digits, value) || value > kMaxDurationUs)
      return why = quoted_excerpt(word) + " is not a duration in microseconds", false;
    out.push_back(static_cast<std::uint32_t>(value));
    rest.remove_prefix(word.size());
  }
  if (out.empty()) return why = "the array is empty", false;
  return true;
}

std::string identifier_of(const std::string& name, std::size_t index, std::map<std::string, int>& taken) {
  std::string identifier;
  for (char c : name) identifier += is_identifier_char(c) && static_cast<unsigned char>(c) < 0x80 ? c : '_';
  if (identifier.empty() || std::isdigit(static_cast<unsigned char>(identifier.front())) != 0) {
    std::string numbered = "button";
    numbered += std::to_string(index + 1);
    if (!identifier.empty()) numbered.append(1, '_').append(identifier);
    identifier = numbered;
  }
  if (taken[identifier]++ > 0) identifier.append(1, '_').append(std::to_string(taken[identifier]));
  return identifier;
}

std::string quoted(const std::string& name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') text += '\\';
    text += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return text + "\"";
}

}  // namespace

bool sniff_c_arrays(std::string_view text) {
  const std::string code = code_only(text);
  const std::vector<ArrayText> arrays = find_arrays(code);
  if (arrays.empty()) return false;
  std::vector<std::uint32_t> values;
  std::string why;
  return read_values(std::string_view(code).substr(arrays[0].values_begin, arrays[0].values_end - arrays[0].values_begin),
                     values, why);
}

bool read_c_arrays(std::string_view text, SignalFile& out, std::string& error) {
  text = without_byte_order_mark(text);
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  const std::string code = code_only(text);
  const std::map<std::string, double> carriers = send_carriers(code);
  for (const ArrayText& array : find_arrays(code)) {
    std::vector<std::uint32_t> durations;
    std::string why;
    if (!read_values(std::string_view(code).substr(array.values_begin, array.values_end - array.values_begin), durations, why))
      return error = line_error(array.line, array.identifier + ": " + why), false;
    const std::string_view after = text.substr(array.values_end, array.line_end - array.values_end);
    const std::size_t comment = after.find("//");
    const std::string_view remark = comment == std::string_view::npos ? std::string_view{} : after.substr(comment + 2);
    const std::string name = comment_name(remark);
    double carrier = comment_carrier(remark);
    if (carrier == 0 && carriers.count(array.identifier) > 0) carrier = carriers.at(array.identifier);
    SignalButton button(name.empty() ? array.identifier : name);
    if (!signal_from_press(durations, carrier > 0 ? carrier : kDefaultCarrierHz, 0, button.signal))
      return error = line_error(array.line, array.identifier + ": more timings than a signal holds"), false;
    remote.buttons.push_back(std::move(button));
  }
  if (remote.buttons.empty()) return error = "holds no array of timings", false;
  return true;
}

bool write_c_arrays(const SignalRemote& remote, std::string& text, std::string& error) {
  text = "// Raw infrared codes: marks and spaces in microseconds, mark first.\n";
  std::map<std::string, int> taken;
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const SignalButton& button = remote.buttons[i];
    const std::vector<std::uint32_t> durations = press_durations(button.signal);
    if (durations.empty()) return error = "\"" + button.name + "\" sends nothing", false;
    const bool wide = *std::max_element(durations.begin(), durations.end()) > 0xFFFF;
    text += std::string(wide ? "uint32_t " : "uint16_t ") + identifier_of(button.name, i, taken) + "[" +
            std::to_string(durations.size()) + "] = {";
    for (std::size_t k = 0; k < durations.size(); ++k) text += (k == 0 ? "" : ", ") + std::to_string(durations[k]);
    text += "};  // " + quoted(button.name.empty() ? unnamed_button(i) : button.name) + ", " +
            std::to_string(std::lround(button.signal.carrier_hz > 0 ? button.signal.carrier_hz : kDefaultCarrierHz)) +
            " Hz\n";
  }
  return true;
}
