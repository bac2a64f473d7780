// IRDB's CSV files: a header "functionname,protocol,device,subdevice,function"
// and a line per button, a protocol's name and its device, subdevice (-1:
// none) and function, sent through the protocol table's row of that name.
// Written: the buttons that decode to a row whose device, subdevice and
// function alone send them; the others cannot be said in the file and are
// left out (buttons_left_out names them).
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/text_lines.h"
#include "signal/compare.h"

namespace {

constexpr std::string_view kHeader = "functionname,protocol,device,subdevice,function";

// The fields of one CSV line ("a,\"b, c\",d"); false for an unclosed quote.
bool split_csv(std::string_view line, std::vector<std::string>& fields) {
  fields.assign(1, std::string());
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& field : fields) field = std::string(trim_blanks(field));
  return !quoted;
}

bool parse_signed(std::string_view text, std::int64_t& value) {
  const bool negative = !text.empty() && text.front() == '-';
  std::uint64_t magnitude = 0;
  if (!parse_unsigned(negative ? text.substr(1) : text, magnitude) || magnitude > INT32_MAX) return false;
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return quoted + "\"";
}

const TimingSequence& first_frame(const Signal& signal) { return signal.intro.count() > 0 ? signal.intro : signal.repeat; }

// The row and its device, subdevice and function that send signal; false with why.
bool irdb_form(const Signal& signal, ProtocolSignal& out, std::string& why) {
  ProtocolSignal decoded;
  if (!recognise_protocol(signal, decoded)) return why = "it decodes to no protocol, and the file holds protocols only", false;
  out = {decoded.protocol, {}};
  for (const char* name : {"D", "S", "F"}) {
    const std::int64_t value = protocol_value(decoded.values, name, -1);
    if (value >= 0) out.values.push_back({name, value});
  }
  Signal rendered;
  if (!render_protocol(out, rendered) ||
      !compare_timings(without_final_gap(timing_entries(first_frame(rendered))),
                       without_final_gap(timing_entries(first_frame(signal))), kReceiverTolerance)
           .within)
    return why = decoded.protocol + " needs more than a device, subdevice and function to send it", false;
  return true;
}

}  // namespace

bool sniff_irdb(std::string_view text) {
  TextLines lines(text);
  std::string_view line;
  while (lines.next(line) && trim_blanks(line).empty()) {
  }
  std::vector<std::string> fields;
  return split_csv(line, fields) && fields.size() == 5 && equals_ignoring_case(fields[0], "functionname") &&
         equals_ignoring_case(fields[1], "protocol") && equals_ignoring_case(fields[4], "function");
}

bool read_irdb(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  TextLines lines(text);
  bool header = false;
  for (std::string_view line; lines.next(line);) {
    if (trim_blanks(line).empty()) continue;
    if (!header) {
      if (!sniff_irdb(line)) return error = line_error(lines.number(), "expected the header \"" + std::string(kHeader) + "\""), false;
      header = true;
      continue;
    }
    std::vector<std::string> fields;
    if (!split_csv(line, fields)) return error = line_error(lines.number(), "a quote is not closed"), false;
    if (fields.size() != 5) return error = line_error(lines.number(), "expected 5 fields, found " + std::to_string(fields.size())), false;
    std::int64_t values[3] = {};
    for (int i = 0; i < 3; ++i)
      if (!parse_signed(fields[2 + static_cast<std::size_t>(i)], values[i]))
        return error = line_error(lines.number(), quoted_excerpt(fields[2 + static_cast<std::size_t>(i)]) + " is not a whole number"), false;
    ProtocolSignal signal{fields[1], {}};
    const char* names[] = {"D", "S", "F"};
    for (int i = 0; i < 3; ++i)
      if (values[i] >= 0) signal.values.push_back({names[i], values[i]});
    SignalButton button(fields[0].empty() ? "Button " + std::to_string(remote.buttons.size() + 1) : fields[0]);
    if (const Status rendered = render_protocol(signal, button.signal); !rendered) {
      remote.notes.push_back("left out \"" + button.name + "\" (line " + std::to_string(lines.number()) +
                             "): " + rendered.message());
      continue;
    }
    remote.buttons.push_back(std::move(button));
  }
  if (!header) return error = "holds no IRDB header", false;
  if (remote.buttons.empty() && remote.notes.empty()) return error = "holds no button", false;
  return true;
}

std::vector<std::string> irdb_left_out(const SignalRemote& remote) {
  std::vector<std::string> left_out;
  for (const SignalButton& button : remote.buttons) {
    ProtocolSignal form;
    std::string why;
    if (!irdb_form(button.signal, form, why)) left_out.push_back("\"" + button.name + "\": " + why);
  }
  return left_out;
}

bool write_irdb(const SignalRemote& remote, std::string& text, std::string& error) {
  text = std::string(kHeader) + "\n";
  std::size_t written = 0;
  for (const SignalButton& button : remote.buttons) {
    ProtocolSignal form;
    std::string why;
    if (!irdb_form(button.signal, form, why)) continue;
    text += csv_field(button.name) + "," + csv_field(form.protocol) + "," +
            std::to_string(protocol_value(form.values, "D", -1)) + "," + std::to_string(protocol_value(form.values, "S", -1)) +
            "," + std::to_string(protocol_value(form.values, "F", -1)) + "\n";
    ++written;
  }
  if (written == 0 && !remote.buttons.empty()) return error = "no button decodes to a protocol the file can hold", false;
  return true;
}
