// Global Cache sendir commands, one a line, a name before it or not ("Power:
// sendir,1:1,1,38000,1,1,342,171,..."): connector, id, the carrier in hertz,
// the count of sends, the offset (from 1) of the part that repeats, then
// marks and spaces in carrier periods. In the compressed form a pair seen
// before may stand as a letter, A for the first distinct pair written out,
// B for the second and so on to O, with or without commas. The part before the
// offset is the intro, the rest the repeat. Written: the plain form.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "formats/text_lines.h"
#include "signal/code_layout.h"

namespace {

constexpr std::string_view kCommand = "sendir,";
constexpr std::size_t kMaxPairLetters = 15;  // A to O
constexpr std::uint64_t kMaxFrequencyHz = 500000;
constexpr std::uint64_t kMinFrequencyHz = 15000;
constexpr std::uint64_t kMaxPeriods = 65635;

bool is_comment(std::string_view line) {
  line = trim_blanks(line);
  return line.empty() || line.front() == '#';
}

// The name before "sendir," (its ":" or "," after it dropped) and the command.
bool split_line(std::string_view line, std::string_view& name, std::string_view& command) {
  const std::size_t at = line.find(kCommand);
  if (at == std::string_view::npos) return false;
  name = trim_blanks(line.substr(0, at));
  while (!name.empty() && (name.back() == ':' || name.back() == ',' || name.back() == '=')) name.remove_suffix(1);
  name = trim_blanks(name);
  command = trim_blanks(line.substr(at + kCommand.size()));
  return true;
}

struct Sendir {
  std::uint64_t frequency_hz = 0, sends = 0, offset = 0;
  std::vector<std::uint32_t> periods;
};

// The fields after "sendir,"; false with what is wrong.
bool parse_command(std::string_view text, Sendir& out, std::string& why) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The connector ("1:1") and the id come first, plainly separated.
  for (int i = 0; i < 2; ++i) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return why = "it ends before its frequency", false;
    start = comma + 1;
  }
  std::vector<std::uint64_t> numbers;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // the pairs written out, for the letters
  std::uint64_t number = 0;
  bool in_number = false;
  auto end_number = [&] {
    if (!in_number) return;
    numbers.push_back(number);
    in_number = false;
    number = 0;
    // A pair written out that is new becomes the next letter's.
    if (numbers.size() > 3 && (numbers.size() - 3) % 2 == 0 && pairs.size() < kMaxPairLetters) {
      const std::pair<std::uint32_t, std::uint32_t> pair{static_cast<std::uint32_t>(numbers[numbers.size() - 2]),
                                                         static_cast<std::uint32_t>(numbers.back())};
      if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    }
  };
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (number > kMaxPeriods * 100) return why = "a number is too large", false;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      in_number = true;
    } else if (c == ',' || c == ' ' || c == '\t') {
      end_number();
    } else if (c >= 'A' && c <= 'O') {
      end_number();
      const std::size_t letter = static_cast<std::size_t>(c - 'A');
      if (numbers.size() < 3 || (numbers.size() - 3) % 2 != 0) return why = std::string("the letter ") + c + " stands inside a pair", false;
      if (letter >= pairs.size()) return why = std::string("the letter ") + c + " names a pair not written before it", false;
      numbers.push_back(pairs[letter].first);
      numbers.push_back(pairs[letter].second);
    } else {
      return why = "unexpected " + quoted_excerpt(text.substr(i, 1)), false;
    }
  }
  end_number();
  if (numbers.size() < 3) return why = "it ends before its first pair", false;
  out.frequency_hz = numbers[0];
  out.sends = numbers[1];
  out.offset = numbers[2];
  if (out.frequency_hz < kMinFrequencyHz || out.frequency_hz > kMaxFrequencyHz)
    return why = "the frequency " + std::to_string(out.frequency_hz) + " Hz is outside 15000..500000", false;
  if (numbers.size() == 3 || (numbers.size() - 3) % 2 != 0) return why = "its marks and spaces do not make whole pairs", false;
  for (std::size_t i = 3; i < numbers.size(); ++i) {
    if (numbers[i] == 0 || numbers[i] > kMaxPeriods) return why = "a duration of " + std::to_string(numbers[i]) + " periods", false;
    out.periods.push_back(static_cast<std::uint32_t>(numbers[i]));
  }
  if (out.offset < 1 || out.offset % 2 == 0 || out.offset > out.periods.size())
    return why = "the repeat offset " + std::to_string(out.offset) + " is not an odd entry of the code", false;
  return true;
}

bool append_periods(const std::vector<std::uint32_t>& periods, std::size_t begin, std::size_t end, double period_us,
                    TimingSequence& out) {
  for (std::size_t i = begin; i < end; ++i)
    if (!timing_append(out, (i - begin) % 2 == 0, static_cast<std::uint32_t>(std::lround(periods[i] * period_us))))
      return false;
  return true;
}

void append_sequence(const TimingSequence& sequence, double period_us, std::string& text) {
  const std::span<const std::uint32_t> entries = timing_entries(sequence);
  for (std::uint32_t us : entries) text.append(1, ',').append(std::to_string(std::max<long>(1, std::lround(us / period_us))));
  if (entries.size() % 2 == 1) text.append(1, ',').append(std::to_string(std::lround(kCopyPauseMs * 1000 / period_us)));
}

}  // namespace

bool sniff_globalcache(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, command;
    return split_line(line, name, command);
  }
  return false;
}

bool read_globalcache(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, command;
    if (!split_line(line, name, command)) return error = line_error(lines.number(), "no sendir command"), false;
    Sendir sendir;
    std::string why;
    if (!parse_command(command, sendir, why)) return error = line_error(lines.number(), why), false;
    SignalButton button(name.empty() ? unnamed_button(remote.buttons.size()) : std::string(name));
    const double period_us = 1e6 / static_cast<double>(sendir.frequency_hz);
    const std::size_t repeat_from = sendir.offset - 1;
    if (!append_periods(sendir.periods, 0, repeat_from, period_us, button.signal.intro) ||
        !append_periods(sendir.periods, repeat_from, sendir.periods.size(), period_us, button.signal.repeat))
      return error = line_error(lines.number(), "more timings than a signal holds"), false;
    button.signal.carrier_hz = static_cast<double>(sendir.frequency_hz);
    remote.buttons.push_back(std::move(button));
  }
  if (remote.buttons.empty()) return error = "holds no sendir command", false;
  return true;
}

bool write_globalcache(const SignalRemote& remote, std::string& text, std::string& error) {
  text.clear();
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const Signal& signal = remote.buttons[i].signal;
    const long frequency = std::lround(signal.carrier_hz > 0 ? signal.carrier_hz : 38000);
    if (frequency < static_cast<long>(kMinFrequencyHz) || frequency > static_cast<long>(kMaxFrequencyHz))
      return error = "the carrier of \"" + remote.buttons[i].name + "\" is outside what sendir sends", false;
    const double period_us = 1e6 / static_cast<double>(frequency);
    const bool own_intro = signal.intro.count() > 0 && signal.repeat.count() > 0 && !timing_equal(signal.intro, signal.repeat);
    const TimingSequence& repeated = signal.repeat.count() > 0 ? signal.repeat : signal.intro;
    if (repeated.count() == 0) return error = "\"" + remote.buttons[i].name + "\" sends nothing", false;
    std::string name = remote.buttons[i].name.empty() ? unnamed_button(i) : remote.buttons[i].name;
    name = name_for_line(name);
    std::string intro, repeat;
    if (own_intro) append_sequence(signal.intro, period_us, intro);
    append_sequence(repeated, period_us, repeat);
    const std::size_t offset = static_cast<std::size_t>(std::count(intro.begin(), intro.end(), ',')) + 1;
    text += name + ": sendir,1:1," + std::to_string(i + 1) + "," + std::to_string(frequency) + ",1," +
            std::to_string(offset) + intro + repeat + "\n";
  }
  return true;
}
