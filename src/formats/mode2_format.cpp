// mode2 text: "pulse N" and "space N" lines in microseconds. A run of lines is
// one button, recorded as the remote sent it (several frames make one
// button); blank lines separate buttons. A comment "# name: NAME" before a
// button names it.
#include <string>

#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"
#include "signal/mode2.h"

namespace {

constexpr std::string_view kNameComment = "name:";

// The name that a "# name: NAME" line gives, or false for any other line.
bool name_comment(std::string_view line, std::string& name) {
  line = trim_blanks(line);
  if (line.empty() || line.front() != '#') return false;
  line = trim_blanks(line.substr(1));
  if (line.substr(0, kNameComment.size()) != kNameComment) return false;
  name = std::string(trim_blanks(line.substr(kNameComment.size())));
  return true;
}

Mode2Line parse_line(std::string_view line) { return parse_mode2_line(std::string(line).c_str()); }

// One line's name without line breaks, as a comment keeps it.
std::string one_line(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

void append_sequence(const TimingSequence& sequence, std::string& text) {
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    char line[kMode2LineSize];
    format_mode2_line(i, sequence.durations_us[i], line);
    text += line;
    text += '\n';
  }
}

}  // namespace

bool sniff_mode2(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    const Mode2Line entry = parse_line(line);
    if (entry.kind == Mode2LineKind::Blank || entry.kind == Mode2LineKind::Skipped) continue;
    return entry.kind == Mode2LineKind::Pulse || entry.kind == Mode2LineKind::Space;
  }
  return false;
}

bool read_mode2_text(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  TimingSequence recording;
  std::string name;
  auto end_button = [&] {
    if (recording.count() == 0) return;
    remote.buttons.emplace_back(name.empty() ? "Button " + std::to_string(remote.buttons.size() + 1) : name);
    signal_from_press(timing_entries(recording), kDefaultCarrierHz, 0, remote.buttons.back().signal);
    recording.clear();
    name.clear();
  };
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    std::string given;
    if (name_comment(line, given)) {
      end_button();
      name = given;
      continue;
    }
    const Mode2Line entry = parse_line(line);
    switch (entry.kind) {
      case Mode2LineKind::Blank:
        end_button();
        break;
      case Mode2LineKind::Skipped:
        break;
      case Mode2LineKind::Malformed:
        error = line_error(lines.number(), entry.problem);
        return false;
      case Mode2LineKind::Pulse:
      case Mode2LineKind::Space:
        if (!timing_append(recording, entry.kind == Mode2LineKind::Pulse, entry.duration_us)) {
          error = line_error(lines.number(), "more than " + std::to_string(kMostTimings) + " timings in one button");
          return false;
        }
        break;
    }
  }
  end_button();
  if (remote.buttons.empty()) {
    error = "holds no pulse";
    return false;
  }
  return true;
}

bool write_mode2_text(const SignalRemote& remote, std::string& text, std::string& /*error*/) {
  text.clear();
  for (const SignalButton& button : remote.buttons) {
    if (!text.empty()) text += '\n';
    text += "# name: " + one_line(button.name) + "\n";
    const Signal& signal = button.signal;
    append_sequence(signal.intro, text);
    if (signal.repeat.count() > 0 && !timing_equal(signal.intro, signal.repeat)) append_sequence(signal.repeat, text);
  }
  return true;
}
