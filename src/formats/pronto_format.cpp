// Pronto Hex: one code a line, "NAME: 0000 006D 0022 0002 ...", or a single
// bare code (which may wrap over several lines). Words are four hexadecimal
// digits: the form, the carrier as a period count, the pairs of the part sent
// once and of the part repeated, then the durations in carrier periods. The
// learned forms (0000 modulated, 0100 unmodulated) are read as timings; the
// short forms of RC-5 (5000), RC-6 (6000) and NEC (900A), which give a system
// and a command, through the protocol engine at the code's carrier. Written:
// the learned form 0000.
#include <cmath>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/signal_frames.h"
#include "formats/text_lines.h"
#include "signal/code_layout.h"

namespace {

// A carrier period is this many microseconds per unit of the frequency word.
constexpr double kProntoClockUs = 0.241246;
constexpr std::uint32_t kLearned = 0x0000;
constexpr std::uint32_t kLearnedUnmodulated = 0x0100;
constexpr std::uint32_t kHeaderWords = 4;
constexpr std::uint32_t kMaxWord = 0xFFFF;
// The time base of an unmodulated code: the frequency word of about 38 kHz.
constexpr std::uint32_t kUnmodulatedFrequencyWord = 0x006D;

ProtocolSignal rc5_short_form(std::uint32_t system, std::uint32_t command) {
  return {"RC5", {{"D", system}, {"F", command}}};
}

ProtocolSignal rc6_short_form(std::uint32_t system, std::uint32_t command) {
  return {"RC6", {{"D", system}, {"F", command}}};
}

// Device and subdevice, then the command and (nearly always) its complement,
// which NEC-f16 sends as it stands where it is none.
ProtocolSignal nec_short_form(std::uint32_t device, std::uint32_t command) {
  const std::uint32_t function = command >> 8, second = command & 0xFF;
  if (second == 255 - function) return {"NEC1", {{"D", device >> 8}, {"S", device & 0xFF}, {"F", function}}};
  return {"NEC-f16", {{"D", device >> 8}, {"S", device & 0xFF}, {"F", function}, {"E", second}}};
}

// The short forms: a protocol and its values in two data words.
struct ShortForm {
  std::uint32_t form;
  ProtocolSignal (*signal_of)(std::uint32_t first, std::uint32_t second);
};
constexpr ShortForm kShortForms[] = {{0x5000, rc5_short_form}, {0x6000, rc6_short_form}, {0x900A, nec_short_form}};

struct ProntoCode {
  std::string name;
  unsigned line = 0;  // where it starts
  std::vector<std::uint32_t> words;
};

std::uint32_t expected_words(const ProntoCode& code) {
  if (code.words.size() < kHeaderWords) return kHeaderWords;
  return kHeaderWords + 2 * (code.words[2] + code.words[3]);
}

bool complete(const ProntoCode& code) { return code.words.size() >= expected_words(code); }

// False with the error when code has fewer words than its pair counts say.
bool cut_short(const ProntoCode& code, std::string& error) {
  if (complete(code)) return true;
  error = line_error(code.line, "the code is cut short: " + std::to_string(code.words.size()) + " of " +
                                    std::to_string(expected_words(code)) + " words");
  return false;
}

// Splits "NAME: words" (the name may hold blanks); a line without ":" is words only.
void split_name(std::string_view line, std::string_view& name, std::string_view& words, bool& named) {
  const std::size_t colon = line.find(':');
  named = colon != std::string_view::npos;
  name = named ? trim_blanks(line.substr(0, colon)) : std::string_view{};
  words = named ? line.substr(colon + 1) : line;
}

bool is_comment(std::string_view line) {
  line = trim_blanks(line);
  return line.empty() || line.front() == '#' || line.substr(0, 2) == "//";
}

// Appends the words of text; false with the offending word.
bool read_words(std::string_view text, std::vector<std::uint32_t>& words, std::string_view& bad) {
  for (std::string_view word = next_word(text); !word.empty(); word = next_word(text)) {
    std::uint32_t value = 0;
    if (!parse_hex_word(word, value)) {
      bad = word;
      return false;
    }
    words.push_back(value);
  }
  return true;
}

bool append_pairs(const std::vector<std::uint32_t>& words, std::size_t first, std::uint32_t pairs, double period_us,
                  TimingSequence& out) {
  out.clear();
  for (std::size_t i = 0; i < 2 * pairs; ++i) {
    const double us = std::round(words[first + i] * period_us);
    if (!timing_append(out, i % 2 == 0, static_cast<std::uint32_t>(us))) return false;
  }
  return true;
}

// The code's signal; false with a message (error) or, for a form the reader
// leaves out, with a note.
bool code_signal_of(const ProntoCode& code, Signal& out, std::string& error, std::string& note) {
  signal_clear(out);
  const std::uint32_t form = code.words[0];
  const std::uint32_t frequency_word = code.words[1];
  if (form == kLearned || form == kLearnedUnmodulated) {
    if (frequency_word == 0) {
      error = line_error(code.line, "the frequency word is 0000");
      return false;
    }
    const double period_us = frequency_word * kProntoClockUs;
    if (!append_pairs(code.words, kHeaderWords, code.words[2], period_us, out.intro) ||
        !append_pairs(code.words, kHeaderWords + 2 * code.words[2], code.words[3], period_us, out.repeat)) {
      error = line_error(code.line, "more than " + std::to_string(kMostTimings) + " timings");
      return false;
    }
    if (out.intro.count() + out.repeat.count() == 0) {
      error = line_error(code.line, "the code holds no pairs");
      return false;
    }
    out.carrier_hz = form == kLearned ? 1e6 / period_us : 0;
    return true;
  }
  for (const ShortForm& short_form : kShortForms) {
    if (short_form.form != form) continue;
    if (code.words.size() < kHeaderWords + 2) {
      error = line_error(code.line, "a short form needs two data words");
      return false;
    }
    const ProtocolSignal signal = short_form.signal_of(code.words[kHeaderWords], code.words[kHeaderWords + 1]);
    const Status rendered = render_protocol(signal, out);
    if (rendered) {
      // The code's own carrier, as for the learned forms; the protocol's where it gives none.
      if (frequency_word != 0) out.carrier_hz = 1e6 / (frequency_word * kProntoClockUs);
      return true;
    }
    note = "left out \"" + code.name + "\" (line " + std::to_string(code.line) + "): " + rendered.message();
    return false;
  }
  char shown[16];
  std::snprintf(shown, sizeof shown, "%04X", form);
  note = "left out \"" + code.name + "\" (line " + std::to_string(code.line) + "): the Pronto form " + shown +
         " is not read (0000, 0100, 5000, 6000 and 900A are)";
  return false;
}

void append_word(std::string& text, std::uint32_t word) {
  char hex[8];
  std::snprintf(hex, sizeof hex, " %04X", word > kMaxWord ? kMaxWord : word);
  text += hex;
}

// The sequence as pairs of carrier periods, each at least one; a last mark gets a gap.
std::vector<std::uint32_t> periods_of(const TimingSequence& sequence, double period_us) {
  std::vector<std::uint32_t> periods;
  for (std::uint32_t duration : timing_entries(sequence))
    periods.push_back(std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(duration / period_us))));
  if (periods.size() % 2 == 1)
    periods.push_back(static_cast<std::uint32_t>(std::lround(kCopyPauseMs * 1000.0 / period_us)));
  return periods;
}

std::string line_name(const std::string& name, std::size_t index) {
  std::string shown = name.empty() ? "Button " + std::to_string(index + 1) : name;
  for (char& c : shown)
    if (c == ':' || c == '\n' || c == '\r') c = c == ':' ? '_' : ' ';
  return shown;
}

}  // namespace

bool sniff_pronto(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, words, bad;
    bool named = false;
    split_name(line, name, words, named);
    // The first code's line: four words of four hexadecimal digits at least.
    std::vector<std::uint32_t> values;
    return read_words(words, values, bad) && values.size() >= kHeaderWords;
  }
  return false;
}

bool read_pronto(std::string_view text, SignalFile& out, std::string& error) {
  std::vector<ProntoCode> codes;
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (is_comment(line)) continue;
    std::string_view name, words, bad;
    bool named = false;
    split_name(line, name, words, named);
    // A line of words alone continues a code that is not complete yet.
    if (named || codes.empty() || complete(codes.back())) {
      if (!codes.empty() && !cut_short(codes.back(), error)) return false;
      codes.push_back({std::string(name), lines.number(), {}});
      if (!named) codes.back().name = "Code " + std::to_string(codes.size());
    }
    if (!read_words(words, codes.back().words, bad)) {
      error = line_error(lines.number(), quoted_excerpt(bad) + " is not a word of four hexadecimal digits");
      return false;
    }
    if (codes.back().words.size() > expected_words(codes.back())) {
      error = line_error(lines.number(), "more words than the code's pair counts say");
      return false;
    }
  }
  if (codes.empty()) {
    error = "holds no Pronto code";
    return false;
  }
  if (!cut_short(codes.back(), error)) return false;
  out.remotes.assign(1, SignalRemote{});
  SignalRemote& remote = out.remotes.front();
  for (const ProntoCode& code : codes) {
    SignalButton button(code.name);
    std::string note;
    if (code_signal_of(code, button.signal, error, note)) {
      remote.buttons.push_back(std::move(button));
    } else if (!error.empty()) {
      return false;
    } else {
      remote.notes.push_back(note);
      ++remote.left_out;
    }
  }
  return true;
}

bool write_pronto(const SignalRemote& remote, std::string& text, std::string& error) {
  text.clear();
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const Signal& signal = remote.buttons[i].signal;
    const bool modulated = signal.carrier_hz > 0;
    const std::uint32_t frequency_word =
        modulated ? static_cast<std::uint32_t>(std::lround(1e6 / (signal.carrier_hz * kProntoClockUs)))
                  : kUnmodulatedFrequencyWord;
    if (frequency_word == 0 || frequency_word > kMaxWord) {
      error = "the carrier of \"" + remote.buttons[i].name + "\" has no Pronto frequency word";
      return false;
    }
    const double period_us = frequency_word * kProntoClockUs;
    // A frame that repeats whole goes into the repeated part, as Pronto codes keep it.
    const bool own_repeat = signal.repeat.count() > 0 && !timing_equal(signal.intro, signal.repeat);
    const std::vector<std::uint32_t> once = own_repeat ? periods_of(signal.intro, period_us) : std::vector<std::uint32_t>{};
    const std::vector<std::uint32_t> repeated = periods_of(own_repeat ? signal.repeat : signal.intro, period_us);
    text += line_name(remote.buttons[i].name, i) + ":";
    append_word(text, modulated ? kLearned : kLearnedUnmodulated);
    append_word(text, frequency_word);
    append_word(text, static_cast<std::uint32_t>(once.size() / 2));
    append_word(text, static_cast<std::uint32_t>(repeated.size() / 2));
    for (std::uint32_t word : once) append_word(text, word);
    for (std::uint32_t word : repeated) append_word(text, word);
    text += '\n';
  }
  return true;
}
