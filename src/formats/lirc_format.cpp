// lircd.conf, LIRC's remote description: "begin remote" blocks, each either
// raw codes (durations in microseconds, per button) or bit-coded codes with
// the timings of header, bits and trailer. Bit-coded remotes are rendered as
// LIRC sends them: pulse-distance (SPACE_ENC), shift coding (RC5, RC6,
// SHIFT_ENC) and RCMM's two-bit symbols, with plead, header, pre_data, pre,
// the code, post, post_data, ptrail and foot in that order, then the gap
// (CONST_LENGTH: the frame is filled up to it; repeat_gap follows a repeat
// frame). Toggle bits are sent as the code has them. Written: raw_codes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/text_lines.h"
#include "signal/compare.h"

namespace {

constexpr double kDefaultFrequencyHz = 38000;
constexpr std::uint32_t kMaxBits = 64;
constexpr std::uint64_t kSameGapUs = 100;  // gaps and frame lengths this close are written as one
constexpr std::size_t kDurationsPerLine = 6;

enum Flag : std::uint32_t {
  kRawCodes = 1u << 0,
  kShiftEnc = 1u << 1,  // RC5 and SHIFT_ENC
  kRc6 = 1u << 2,
  kRcmm = 1u << 3,
  kSpaceEnc = 1u << 4,
  kSpaceFirst = 1u << 5,
  kReverse = 1u << 6,
  kNoHeadRep = 1u << 7,
  kNoFootRep = 1u << 8,
  kConstLength = 1u << 9,
  kRepeatHeader = 1u << 10,
  kUnsupported = 1u << 31,
};

struct FlagName {
  const char* name;
  std::uint32_t flag;
};

constexpr FlagName kFlags[] = {
    {"RAW_CODES", kRawCodes},     {"RC5", kShiftEnc},         {"SHIFT_ENC", kShiftEnc},
    {"RC6", kRc6},                {"RCMM", kRcmm},            {"SPACE_ENC", kSpaceEnc},
    {"SPACE_FIRST", kSpaceFirst}, {"REVERSE", kReverse},      {"NO_HEAD_REP", kNoHeadRep},
    {"NO_FOOT_REP", kNoFootRep},  {"CONST_LENGTH", kConstLength}, {"REPEAT_HEADER", kRepeatHeader},
    {"GOLDSTAR", kUnsupported},   {"GRUNDIG", kUnsupported},  {"BO", kUnsupported},
    {"SERIAL", kUnsupported},     {"XMP", kUnsupported},
};

struct Pair {
  std::uint32_t pulse = 0, space = 0;
};

struct BitCode {
  std::string name;
  unsigned line;
  std::vector<std::uint64_t> codes;
};

struct RawCode {
  std::string name;
  unsigned line;
  std::vector<std::uint32_t> durations;
};

struct LircRemote {
  std::string name;
  unsigned line = 0;
  std::uint32_t flags = 0;
  std::uint32_t bits = 0;
  Pair header, one, zero, two, three, foot, repeat, pre, post;
  std::uint32_t plead = 0, ptrail = 0;
  std::uint32_t pre_data_bits = 0, post_data_bits = 0;
  std::uint64_t pre_data = 0, post_data = 0;
  std::uint64_t rc6_mask = 0;
  std::uint32_t gap = 0, repeat_gap = 0, min_repeat = 0;
  double frequency_hz = kDefaultFrequencyHz;
  double duty = 0;
  std::vector<BitCode> codes;
  std::vector<RawCode> raw_codes;
};

// Keywords LIRC knows that change nothing in what is sent, or only in how it
// is received; repeat_bit is the former name of toggle_bit, which LIRC still reads.
constexpr const char* kIgnoredKeywords[] = {
    "eps",         "aeps",        "toggle_bit",      "repeat_bit",      "toggle_bit_mask", "toggle_mask",
    "repeat_mask", "ignore_mask", "manual_sort",     "suppress_repeat", "min_code_repeat", "baud",
    "serial_mode", "driver",      "transmitter",
};

enum class Block { Outside, Remote, Codes, RawCodes };

// The frame as a sequence, built as LIRC sends it.
class FrameBuilder {
 public:
  explicit FrameBuilder(TimingSequence& out) : out_(out) {}
  void pulse(std::uint32_t us) { add(true, us); }
  void space(std::uint32_t us) { add(false, us); }
  void pair(const Pair& p) {
    pulse(p.pulse);
    space(p.space);
  }
  std::uint64_t total_us() const { return total_; }
  bool ok() const { return ok_; }

 private:
  void add(bool mark, std::uint32_t us) {
    if (us == 0) return;
    if (out_.count() > 0 || mark) total_ += us;
    ok_ = timing_append(out_, mark, us) && ok_;
  }
  TimingSequence& out_;
  std::uint64_t total_ = 0;
  bool ok_ = true;
};

std::uint32_t all_bits(const LircRemote& r) { return r.pre_data_bits + r.bits + r.post_data_bits; }

// Sends bits of data, the most significant first (REVERSE: the least);
// done is how many of the remote's bits went before, for rc6_mask.
void send_bits(const LircRemote& r, std::uint64_t data, std::uint32_t bits, std::uint32_t done, FrameBuilder& frame) {
  auto bit_at = [&](std::uint32_t i) {
    const std::uint32_t position = (r.flags & kReverse) != 0 ? i : bits - 1 - i;
    return static_cast<int>((data >> position) & 1);
  };
  if ((r.flags & kRcmm) != 0) {
    for (std::uint32_t i = 0; i < bits; i += 2) {
      const int symbol = bit_at(i) * 2 + (i + 1 < bits ? bit_at(i + 1) : 0);
      frame.pair(symbol == 0 ? r.zero : symbol == 1 ? r.one : symbol == 2 ? r.two : r.three);
    }
    return;
  }
  const bool biphase = (r.flags & (kShiftEnc | kRc6)) != 0;
  for (std::uint32_t i = 0; i < bits; ++i) {
    const std::uint64_t mask = std::uint64_t{1} << (all_bits(r) - 1 - done - i);
    const std::uint32_t factor = (r.rc6_mask & mask) != 0 ? 2 : 1;
    const Pair& p = bit_at(i) ? r.one : r.zero;
    if (biphase ? bit_at(i) == 1 : (r.flags & kSpaceFirst) != 0) {
      frame.space(factor * p.space);
      frame.pulse(factor * p.pulse);
    } else {
      frame.pulse(factor * p.pulse);
      frame.space(factor * p.space);
    }
  }
}

void send_gap(const LircRemote& r, std::uint32_t gap, FrameBuilder& frame) {
  if ((r.flags & kConstLength) == 0) {
    frame.space(gap);
  } else if (gap > frame.total_us()) {
    frame.space(static_cast<std::uint32_t>(gap - frame.total_us()));
  }
}

bool has_repeat_pair(const LircRemote& r) { return r.repeat.pulse != 0 || r.repeat.space != 0; }

// The gap after a frame: a repeat frame's repeat_gap is a plain space, as
// LIRC sends it, where CONST_LENGTH fills every other frame up to the gap.
void finish_frame(const LircRemote& r, bool repeating, FrameBuilder& frame) {
  if (repeating && has_repeat_pair(r) && r.repeat_gap != 0)
    frame.space(r.repeat_gap);
  else
    send_gap(r, r.gap, frame);
}

// One frame of code: the first of a press, or (repeating) one sent while held.
void send_code(const LircRemote& r, std::uint64_t code, bool repeating, FrameBuilder& frame) {
  if (repeating && has_repeat_pair(r)) {
    if ((r.flags & kRepeatHeader) != 0) frame.pair(r.header);
    frame.pulse(r.plead);
    frame.pair(r.repeat);
    frame.pulse(r.ptrail);
  } else {
    if (!(repeating && (r.flags & kNoHeadRep) != 0)) frame.pair(r.header);
    frame.pulse(r.plead);
    send_bits(r, r.pre_data, r.pre_data_bits, 0, frame);
    frame.pair(r.pre);
    send_bits(r, code, r.bits, r.pre_data_bits, frame);
    frame.pair(r.post);
    send_bits(r, r.post_data, r.post_data_bits, r.pre_data_bits + r.bits, frame);
    frame.pulse(r.ptrail);
    if (!(repeating && (r.flags & kNoFootRep) != 0)) {
      frame.space(r.foot.space);
      frame.pulse(r.foot.pulse);
    }
  }
  finish_frame(r, repeating, frame);
}

void send_raw(const LircRemote& r, const std::vector<std::uint32_t>& durations, bool repeating, FrameBuilder& frame) {
  if (repeating && has_repeat_pair(r)) {
    frame.pulse(r.plead);
    frame.pair(r.repeat);
    frame.pulse(r.ptrail);
  } else {
    for (std::size_t i = 0; i < durations.size(); ++i) (i % 2 == 0) ? frame.pulse(durations[i]) : frame.space(durations[i]);
  }
  finish_frame(r, repeating, frame);
}

std::string too_long(unsigned line) { return line_error(line, "more than " + std::to_string(kMostTimings) + " timings"); }

bool render_remote(const LircRemote& r, SignalRemote& out, std::string& error) {
  out.name = r.name;
  out.min_repeat = r.min_repeat;
  out.buttons.reserve(r.raw_codes.size() + r.codes.size());
  auto start = [&](const std::string& name) {
    out.buttons.emplace_back(name);
    Signal& signal = out.buttons.back().signal;
    signal.carrier_hz = r.frequency_hz;
    signal.duty = r.duty;
    return &signal;
  };
  for (const RawCode& raw : r.raw_codes) {
    Signal* signal = start(raw.name);
    FrameBuilder intro(signal->intro), repeat(signal->repeat);
    send_raw(r, raw.durations, false, intro);
    send_raw(r, raw.durations, true, repeat);
    if (!intro.ok() || !repeat.ok()) return error = too_long(raw.line), false;
  }
  for (const BitCode& code : r.codes) {
    Signal* signal = start(code.name);
    out.buttons.back().lirc_code = code.codes.front();
    FrameBuilder intro(signal->intro), repeat(signal->repeat);
    for (std::uint64_t value : code.codes) send_code(r, value, false, intro);
    send_code(r, code.codes.back(), true, repeat);
    if (!intro.ok() || !repeat.ok()) return error = too_long(code.line), false;
  }
  return true;
}

// Reads "flags A|B|C".
bool read_flags(std::string_view value, unsigned line, std::uint32_t& flags, std::string& error) {
  std::string text(value);
  std::replace(text.begin(), text.end(), '|', ' ');
  std::string_view rest = text;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    const FlagName* found = nullptr;
    for (const FlagName& flag : kFlags)
      if (equals_ignoring_case(word, flag.name)) found = &flag;
    if (found == nullptr) return error = line_error(line, "unknown flag " + quoted_excerpt(word)), false;
    if (found->flag == kUnsupported)
      return error = line_error(line, "the flag " + std::string(found->name) + " is not supported"), false;
    flags |= found->flag;
  }
  return true;
}

bool read_number(std::string_view word, unsigned line, std::uint64_t limit, std::uint64_t& value, std::string& error) {
  if (!parse_unsigned(word, value) || value > limit)
    return error = line_error(line, quoted_excerpt(word) + " is not a number" +
                                        (limit < UINT64_MAX ? " up to " + std::to_string(limit) : std::string())),
           false;
  return true;
}

bool read_duration(std::string_view word, unsigned line, std::uint32_t& value, std::string& error) {
  std::uint64_t number = 0;
  if (!read_number(word, line, UINT32_MAX, number, error)) return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

// One "keyword values" line inside "begin remote".
bool read_parameter(std::string_view keyword, std::string_view values, unsigned line, LircRemote& r,
                    std::string& error) {
  struct PairKeyword {
    const char* name;
    Pair LircRemote::*pair;
  };
  static constexpr PairKeyword kPairs[] = {
      {"header", &LircRemote::header}, {"one", &LircRemote::one},   {"zero", &LircRemote::zero},
      {"two", &LircRemote::two},       {"three", &LircRemote::three}, {"foot", &LircRemote::foot},
      {"repeat", &LircRemote::repeat}, {"pre", &LircRemote::pre},   {"post", &LircRemote::post},
  };
  struct DurationKeyword {
    const char* name;
    std::uint32_t LircRemote::*value;
  };
  static constexpr DurationKeyword kDurations[] = {
      {"plead", &LircRemote::plead}, {"ptrail", &LircRemote::ptrail}, {"repeat_gap", &LircRemote::repeat_gap},
      {"min_repeat", &LircRemote::min_repeat},
  };
  struct BitsKeyword {
    const char* name;
    std::uint32_t LircRemote::*value;
  };
  static constexpr BitsKeyword kBits[] = {
      {"bits", &LircRemote::bits}, {"pre_data_bits", &LircRemote::pre_data_bits},
      {"post_data_bits", &LircRemote::post_data_bits},
  };
  struct CodeKeyword {
    const char* name;
    std::uint64_t LircRemote::*value;
  };
  static constexpr CodeKeyword kCodes[] = {
      {"pre_data", &LircRemote::pre_data}, {"post_data", &LircRemote::post_data}, {"rc6_mask", &LircRemote::rc6_mask},
  };

  if (equals_ignoring_case(keyword, "flags")) return read_flags(values, line, r.flags, error);
  const std::string_view first = next_word(values);
  const std::string_view second = next_word(values);
  const bool extra = !next_word(values).empty();
  auto need = [&](bool ok, const char* what) {
    if (!ok) error = line_error(line, std::string(keyword) + " needs " + what);
    return ok;
  };
  std::uint64_t number = 0;
  if (equals_ignoring_case(keyword, "name")) {
    if (!need(!first.empty(), "a name")) return false;
    r.name = std::string(first);
    return true;
  }
  for (const PairKeyword& k : kPairs)
    if (equals_ignoring_case(keyword, k.name)) {
      if (!need(!second.empty() && !extra, "a pulse and a space")) return false;
      return read_duration(first, line, (r.*k.pair).pulse, error) && read_duration(second, line, (r.*k.pair).space, error);
    }
  if (!need(!first.empty(), "a value")) return false;
  for (const DurationKeyword& k : kDurations)
    if (equals_ignoring_case(keyword, k.name)) return need(second.empty(), "one value") && read_duration(first, line, r.*k.value, error);
  for (const BitsKeyword& k : kBits)
    if (equals_ignoring_case(keyword, k.name)) {
      if (!need(second.empty(), "one value") || !read_number(first, line, kMaxBits, number, error)) return false;
      r.*k.value = static_cast<std::uint32_t>(number);
      return true;
    }
  for (const CodeKeyword& k : kCodes)
    if (equals_ignoring_case(keyword, k.name))
      return need(second.empty(), "one value") && read_number(first, line, UINT64_MAX, r.*k.value, error);
  if (equals_ignoring_case(keyword, "gap")) {  // "gap N" or "gap N M": the first is sent
    if (!need(!extra, "one or two values")) return false;
    return read_duration(first, line, r.gap, error) && (second.empty() || read_number(second, line, UINT32_MAX, number, error));
  }
  if (equals_ignoring_case(keyword, "frequency")) {
    if (!need(second.empty(), "one value") || !read_number(first, line, 1000000, number, error)) return false;
    r.frequency_hz = static_cast<double>(number);
    return true;
  }
  if (equals_ignoring_case(keyword, "duty_cycle")) {
    if (!need(second.empty(), "one value") || !read_number(first, line, 100, number, error)) return false;
    r.duty = static_cast<double>(number) / 100.0;
    return true;
  }
  for (const char* ignored : kIgnoredKeywords)
    if (equals_ignoring_case(keyword, ignored)) return true;
  error = line_error(line, "unknown keyword " + quoted_excerpt(keyword));
  return false;
}

// What the remote's flags and values must agree on before it can be sent.
bool check_remote(const LircRemote& r, std::string& error) {
  const bool raw = (r.flags & kRawCodes) != 0;
  if (!raw && !r.raw_codes.empty()) return error = line_error(r.line, "raw_codes in a remote without RAW_CODES"), false;
  if (raw && !r.codes.empty()) return error = line_error(r.line, "codes in a remote with RAW_CODES"), false;
  if (!raw && all_bits(r) > kMaxBits)
    return error = line_error(r.line, "pre_data_bits, bits and post_data_bits add up to more than 64"), false;
  if (!raw && r.bits == 0 && !r.codes.empty()) return error = line_error(r.line, "bits is missing or 0"), false;
  if ((r.flags & (kShiftEnc | kRc6)) != 0 && (r.flags & (kRcmm | kSpaceEnc)) != 0)
    return error = line_error(r.line, "shift coding and pulse-distance coding at once"), false;
  if (r.codes.empty() && r.raw_codes.empty()) return error = line_error(r.line, "remote without codes"), false;
  const bool no_bit_timings = r.one.pulse + r.one.space + r.zero.pulse + r.zero.space == 0;
  if (!raw && no_bit_timings)
    return error = line_error(r.line, "the remote " + quoted_excerpt(r.name) +
                                          " holds no timings (one and zero are 0 or missing): it is written for a "
                                          "receiver that decodes by itself, and says nothing that can be sent"),
           false;
  return true;
}

std::string strip_comment(std::string_view line) {
  const std::size_t hash = line.find('#');
  return std::string(trim_blanks(hash == std::string_view::npos ? line : line.substr(0, hash)));
}

// The lircd name of a button: no blanks and no "#"; "" becomes BUTTON_n.
std::string lirc_name(const std::string& name, std::size_t index) {
  std::string shown;
  for (char c : name) shown += (c == ' ' || c == '\t' || c == '#' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  return shown.empty() ? "BUTTON_" + std::to_string(index + 1) : shown;
}

bool near(std::uint64_t a, std::uint64_t b) {
  return (a > b ? a - b : b - a) <= kSameGapUs;
}

// ---- The bit-coded form, as irrecord writes it --------------------------

bool close_to(double a, double b) {
  return std::fabs(a - b) <= std::max(kReceiverTolerance.fraction * std::max(a, b), kReceiverTolerance.slack_us);
}

struct Shape {
  double pulse = 0, space = 0;
  int count = 0;
  bool fits(double p, double q) const { return close_to(pulse / count, p) && close_to(space / count, q); }
  void add(double p, double q) { pulse += p, space += q, ++count; }
  std::uint32_t mean_pulse() const { return static_cast<std::uint32_t>(std::lround(pulse / count)); }
  std::uint32_t mean_space() const { return static_cast<std::uint32_t>(std::lround(space / count)); }
};

// A remote's common layout: what the lines above "begin codes" say.
struct BitLayout {
  std::string flags;
  std::vector<std::string> lines;  // "header 9000 4500", ...
  std::uint32_t bits = 0, pre_data_bits = 0, post_data_bits = 0;
  std::uint64_t pre_data = 0, post_data = 0;
  std::vector<std::uint64_t> codes;  // one a button, without pre_data
};

std::string pair_line(const char* name, std::uint32_t pulse, std::uint32_t space) {
  char line[96];
  std::snprintf(line, sizeof line, "  %-14s %6u %6u", name, pulse, space);
  return line;
}

std::string value_line(const char* name, std::uint64_t value, bool hex = false) {
  char line[96];
  if (hex)
    std::snprintf(line, sizeof line, "  %-14s 0x%llX", name, static_cast<unsigned long long>(value));
  else
    std::snprintf(line, sizeof line, "  %-14s %6llu", name, static_cast<unsigned long long>(value));
  return line;
}

const TimingSequence& key_frame(const Signal& signal) { return signal.intro.count() > 0 ? signal.intro : signal.repeat; }

bool own_repeat(const Signal& signal) {
  return signal.intro.count() > 0 && signal.repeat.count() > 0 && !timing_equal(signal.intro, signal.repeat);
}

// Splits the constant leading bits off the codes, in whole bytes, as irrecord does.
void split_pre_data(BitLayout& layout) {
  std::uint32_t common = layout.bits;
  for (std::uint64_t code : layout.codes)
    while (common > 0 && (code >> (layout.bits - common)) != (layout.codes.front() >> (layout.bits - common))) --common;
  common = std::min(common, layout.bits - 1) / 8 * 8;
  if (common == 0) return;
  layout.pre_data_bits = common;
  layout.bits -= common;
  layout.pre_data = layout.codes.front() >> layout.bits;
  for (std::uint64_t& code : layout.codes) code &= (std::uint64_t{1} << layout.bits) - 1;
}

// Every button's key frame as a header (or none), bits of two shapes, and a
// trailing pulse where the shapes share their pulse (pulse distance); where
// the pulses differ (pulse width) the last pulse is a bit of its own.
bool fit_pulse_coding(const SignalRemote& remote, bool with_header, BitLayout& out) {
  std::size_t length = 0;
  std::vector<std::span<const std::uint32_t>> bodies;
  std::vector<std::uint32_t> gaps;
  for (const SignalButton& button : remote.buttons) {
    const std::span<const std::uint32_t> entries = timing_entries(key_frame(button.signal));
    if (entries.size() < 4 || entries.size() % 2 != 0) return false;
    bodies.push_back(entries.first(entries.size() - 1));
    gaps.push_back(entries.back());
    if (length != 0 && entries.size() - 1 != length) return false;
    length = entries.size() - 1;
  }
  const std::size_t first = with_header ? 2 : 0;
  if (length < first + 3) return false;
  Shape header, shapes[2];
  for (const auto& body : bodies) {
    if (with_header) {
      if (header.count > 0 && !header.fits(body[0], body[1])) return false;
      header.add(body[0], body[1]);
    }
    for (std::size_t i = first; i + 1 < length; i += 2) {
      Shape* shape = nullptr;
      for (Shape& candidate : shapes)
        if (candidate.count > 0 && candidate.fits(body[i], body[i + 1])) shape = &candidate;
      if (shape == nullptr) shape = shapes[0].count == 0 ? &shapes[0] : shapes[1].count == 0 ? &shapes[1] : nullptr;
      if (shape == nullptr) return false;
      shape->add(body[i], body[i + 1]);
    }
  }
  if (shapes[1].count == 0) return false;  // one shape only: which is one cannot be told
  if (with_header && (shapes[0].fits(header.pulse / header.count, header.space / header.count) ||
                      shapes[1].fits(header.pulse / header.count, header.space / header.count)))
    return false;
  // The longer shape is one.
  if (shapes[0].pulse / shapes[0].count + shapes[0].space / shapes[0].count >
      shapes[1].pulse / shapes[1].count + shapes[1].space / shapes[1].count)
    std::swap(shapes[0], shapes[1]);
  const Shape &zero = shapes[0], &one = shapes[1];
  const bool pulse_width = !close_to(zero.pulse / zero.count, one.pulse / one.count);
  const std::size_t pairs = (length - first) / 2;
  out.bits = static_cast<std::uint32_t>(pairs + (pulse_width ? 1 : 0));
  if (out.bits > kMaxBits) return false;
  double trail = 0;
  for (const auto& body : bodies) {
    std::uint64_t code = 0;
    for (std::size_t i = first; i + 1 < length; i += 2) code = (code << 1) | (one.fits(body[i], body[i + 1]) ? 1 : 0);
    const double last = body[length - 1];
    if (pulse_width) {
      const bool is_one = close_to(last, one.pulse / one.count);
      if (!is_one && !close_to(last, zero.pulse / zero.count)) return false;
      code = (code << 1) | (is_one ? 1 : 0);
    } else {
      trail += last;
    }
    out.codes.push_back(code);
  }
  out.flags = "SPACE_ENC";
  if (with_header) out.lines.push_back(pair_line("header", header.mean_pulse(), header.mean_space()));
  out.lines.push_back(pair_line("one", one.mean_pulse(), one.mean_space()));
  out.lines.push_back(pair_line("zero", zero.mean_pulse(), zero.mean_space()));
  const std::uint32_t ptrail = pulse_width ? 0 : static_cast<std::uint32_t>(std::lround(trail / static_cast<double>(bodies.size())));
  if (!pulse_width) out.lines.push_back(value_line("ptrail", ptrail));
  // The last bit's space of a pulse-width frame is sent before the gap.
  const double bit_space = pulse_width ? one.space / one.count : 0;

  // Held: the frame again, or one repeat frame of "pulse space ptrail" that every button shares.
  Shape repeat;
  std::vector<double> repeat_gaps;
  const bool repeats = own_repeat(remote.buttons.front().signal);
  for (const SignalButton& button : remote.buttons) {
    if (own_repeat(button.signal) != repeats) return false;
    if (!repeats) continue;
    const std::span<const std::uint32_t> r = timing_entries(button.signal.repeat);
    if (r.size() != 4 || pulse_width || !close_to(r[2], ptrail) || (repeat.count > 0 && !repeat.fits(r[0], r[1])))
      return false;
    repeat.add(r[0], r[1]);
    repeat_gaps.push_back(r[3]);
  }
  if (repeats) out.lines.push_back(pair_line("repeat", repeat.mean_pulse(), repeat.mean_space()));

  // One length for every frame start to start (CONST_LENGTH), else one gap.
  std::vector<double> totals;
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    double total = gaps[b];
    for (std::uint32_t d : bodies[b]) total += d;
    totals.push_back(total);
  }
  auto all_close = [](const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - values.front()) <= kSameGapUs; });
  };
  auto mean = [](const auto& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
  };
  auto us = [](double value) { return static_cast<std::uint64_t>(std::llround(std::max(0.0, value))); };
  const std::vector<double> gap_values(gaps.begin(), gaps.end());
  if (all_close(totals)) {
    out.flags += "|CONST_LENGTH";
    out.lines.push_back(value_line("gap", us(mean(totals))));
    if (repeats) {
      const double repeat_total = repeat.pulse / repeat.count + repeat.space / repeat.count + ptrail + mean(repeat_gaps);
      if (std::fabs(repeat_total - mean(totals)) > kSameGapUs) out.lines.push_back(value_line("repeat_gap", us(mean(repeat_gaps))));
    }
  } else if (all_close(gap_values)) {
    out.lines.push_back(value_line("gap", us(mean(gap_values) - bit_space)));
    if (repeats && std::fabs(mean(repeat_gaps) - mean(gap_values)) > kSameGapUs)
      out.lines.push_back(value_line("repeat_gap", us(mean(repeat_gaps))));
  } else {
    return false;
  }
  split_pre_data(out);
  return true;
}

// RC-5 and RC-6 (mode 0) remotes, recognised by the protocol engine, in the
// forms irrecord writes for them. The toggle bit is sent as the button's code
// has it, every press: no toggle_bit_mask, which would flip it between presses.
bool fit_biphase(const SignalRemote& remote, BitLayout& out) {
  std::string protocol;
  for (const SignalButton& button : remote.buttons) {
    ProtocolSignal decoded;
    if (!recognise_protocol(button.signal, decoded)) return false;
    if (protocol.empty()) protocol = decoded.protocol;
    if (decoded.protocol != protocol || (protocol != "RC5" && protocol != "RC6")) return false;
    const std::uint64_t d = static_cast<std::uint64_t>(protocol_value(decoded.values, "D", 0));
    const std::uint64_t f = static_cast<std::uint64_t>(protocol_value(decoded.values, "F", 0));
    const std::uint64_t t = static_cast<std::uint64_t>(protocol_value(decoded.values, "T", 0));
    // LIRC sends an RC-6 bit of 1 space first, as RC-5's: its codes are the protocol's bits inverted.
    out.codes.push_back(protocol == "RC5" ? ((((f >> 6) & 1) ^ 1) << 12) | (t << 11) | (d << 6) | (f & 63)
                                          : ~((t << 16) | (d << 8) | f) & 0x1FFFF);
  }
  if (protocol == "RC5") {
    out.flags = "RC5|CONST_LENGTH";
    out.bits = 13;
    out.lines = {pair_line("one", 889, 889), pair_line("zero", 889, 889), value_line("plead", 889),
                 value_line("gap", 113792)};
  } else {
    out.flags = "RC6|CONST_LENGTH";
    out.bits = 17;  // the toggle, then D and F; the start bit 1 and mode 0 (inverted) are pre_data
    out.pre_data_bits = 4;
    out.pre_data = 0x7;
    out.lines = {pair_line("header", 2666, 889), pair_line("one", 444, 444), pair_line("zero", 444, 444),
                 value_line("rc6_mask", 0x10000, true), value_line("gap", 107000)};
  }
  return true;
}


// A pulse-distance frame with the other parts LIRC sends around the code: a
// header, plead (its pulse run into the first bit's), pre_data, pre, the
// code, post, post_data, ptrail and foot; held, the frame again without the
// header (NO_HEAD_REP) or the foot (NO_FOOT_REP).
bool fit_framed_pulse_distance(const SignalRemote& remote, BitLayout& out) {
  std::vector<std::span<const std::uint32_t>> bodies;
  std::vector<double> gaps;
  for (const SignalButton& button : remote.buttons) {
    const std::span<const std::uint32_t> entries = timing_entries(key_frame(button.signal));
    if (entries.size() < 8 || entries.size() % 2 != 0) return false;
    if (!bodies.empty() && entries.size() - 1 != bodies.front().size()) return false;
    bodies.push_back(entries.first(entries.size() - 1));
    gaps.push_back(entries.back());
  }
  const std::size_t length = bodies.front().size();
  Shape header;
  for (const auto& body : bodies) {
    if (header.count > 0 && !header.fits(body[0], body[1])) return false;
    header.add(body[0], body[1]);
  }
  for (const std::size_t tail : {std::size_t{3}, std::size_t{1}}) {  // ptrail and foot, or ptrail alone
    if (length < 2 + tail + 4 || (length - 2 - tail) % 2 != 0) continue;
    const std::size_t pairs = (length - 2 - tail) / 2;
    // The bits' shapes: the two commonest pairs after the first (whose pulse holds plead).
    std::vector<Shape> shapes;
    for (const auto& body : bodies)
      for (std::size_t k = 1; k < pairs; ++k) {
        const double mark = body[2 + 2 * k], space = body[3 + 2 * k];
        auto found = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.fits(mark, space); });
        if (found == shapes.end()) shapes.emplace_back().add(mark, space);
        else found->add(mark, space);
      }
    if (shapes.size() < 2) continue;
    std::sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.count > b.count; });
    Shape zero = shapes[0], one = shapes[1];
    if (zero.space / zero.count > one.space / one.count) std::swap(zero, one);
    const double pulse = (zero.pulse + one.pulse) / (zero.count + one.count);
    if (!close_to(zero.pulse / zero.count, one.pulse / one.count)) continue;  // pulse distance only
    double plead_sum = 0;
    for (const auto& body : bodies) plead_sum += body[2] - pulse;
    const double plead = plead_sum / static_cast<double>(bodies.size());
    const bool has_plead = plead > kReceiverTolerance.slack_us;
    // Each pair position: a bit in every button, or one framing pair they all share.
    std::vector<int> framing;  // positions
    std::vector<Shape> framing_shapes;
    bool fits = true;
    for (std::size_t k = 0; k < pairs && fits; ++k) {
      bool all_bits = true;
      Shape same;
      for (const auto& body : bodies) {
        const double mark = body[2 + 2 * k] - (k == 0 && has_plead ? plead : 0), space = body[3 + 2 * k];
        all_bits = all_bits && (zero.fits(mark, space) || one.fits(mark, space));
        if (same.count > 0 && !same.fits(mark, space)) fits = false;
        same.add(mark, space);
      }
      if (!all_bits) {
        if (!fits || k == 0) fits = false;
        framing.push_back(static_cast<int>(k));
        framing_shapes.push_back(same);
      }
      if (all_bits) fits = true;
    }
    if (!fits || framing.size() > 2) continue;
    // The segments of bits between the framing pairs, each button's bits of each.
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    std::size_t begin = 0;
    for (int f : framing) {
      segments.emplace_back(begin, static_cast<std::size_t>(f));
      begin = static_cast<std::size_t>(f) + 1;
    }
    segments.emplace_back(begin, pairs);
    auto value_of = [&](const std::span<const std::uint32_t>& body, std::pair<std::size_t, std::size_t> segment) {
      std::uint64_t value = 0;
      for (std::size_t k = segment.first; k < segment.second; ++k) {
        const double mark = body[2 + 2 * k] - (k == 0 && has_plead ? plead : 0);
        value = (value << 1) | (one.fits(mark, body[3 + 2 * k]) ? 1 : 0);
      }
      return value;
    };
    auto varies = [&](std::pair<std::size_t, std::size_t> segment) {
      for (const auto& body : bodies)
        if (value_of(body, segment) != value_of(bodies.front(), segment)) return true;
      return false;
    };
    // The code is the segment that varies; before it pre_data and pre, after it post and post_data.
    std::size_t code = segments.size() == 1 ? 0 : segments.size() == 3 ? 1 : varies(segments[0]) ? 0 : 1;
    bool others_constant = true;
    for (std::size_t s = 0; s < segments.size(); ++s) others_constant = others_constant && (s == code || !varies(segments[s]));
    if (!others_constant || segments[code].second == segments[code].first) continue;
    if (segments.size() == 3 && code != 1) continue;
    const std::uint32_t bits = static_cast<std::uint32_t>(segments[code].second - segments[code].first);
    if (pairs - framing.size() > kMaxBits) continue;
    // Held: the frame without its header, its foot, or both.
    const bool repeats = own_repeat(remote.buttons.front().signal);
    bool no_head = false, no_foot = false;
    if (repeats) {
      bool matched = false;
      for (int variant = 1; variant < 4 && !matched; ++variant) {
        const bool h = (variant & 1) != 0, f = (variant & 2) != 0;
        if (f && tail != 3) continue;
        bool all = true;
        for (std::size_t b = 0; b < bodies.size() && all; ++b) {
          const Signal& signal = remote.buttons[b].signal;
          if (!own_repeat(signal)) all = false;
          const std::span<const std::uint32_t> r = timing_entries(signal.repeat);
          const std::span<const std::uint32_t> expected = bodies[b].subspan(h ? 2 : 0, length - (h ? 2 : 0) - (f ? 2 : 0));
          all = all && r.size() == expected.size() + 1 &&
                compare_timings(expected, r.first(r.size() - 1), kReceiverTolerance).within;
        }
        if (all) matched = true, no_head = h, no_foot = f;
      }
      if (!matched) continue;
    }
    out = BitLayout{};
    out.flags = "SPACE_ENC";
    if (no_head) out.flags += "|NO_HEAD_REP";
    if (no_foot) out.flags += "|NO_FOOT_REP";
    out.lines.push_back(pair_line("header", header.mean_pulse(), header.mean_space()));
    out.lines.push_back(pair_line("one", one.mean_pulse(), one.mean_space()));
    out.lines.push_back(pair_line("zero", zero.mean_pulse(), zero.mean_space()));
    if (has_plead) out.lines.push_back(value_line("plead", static_cast<std::uint64_t>(std::llround(plead))));
    double trail = 0, foot_space = 0, foot_pulse = 0;
    for (const auto& body : bodies) {
      trail += body[2 + 2 * pairs];
      if (tail == 3) foot_space += body[3 + 2 * pairs], foot_pulse += body[4 + 2 * pairs];
    }
    const double n = static_cast<double>(bodies.size());
    out.lines.push_back(value_line("ptrail", static_cast<std::uint64_t>(std::llround(trail / n))));
    if (tail == 3)
      out.lines.push_back(pair_line("foot", static_cast<std::uint32_t>(std::lround(foot_pulse / n)),
                                    static_cast<std::uint32_t>(std::lround(foot_space / n))));
    std::size_t framing_index = 0;
    for (std::size_t s = 0; s + 1 < segments.size(); ++s, ++framing_index) {
      const Shape& shape = framing_shapes[framing_index];
      out.lines.push_back(pair_line(s < code ? "pre" : "post", shape.mean_pulse(), shape.mean_space()));
    }
    double gap_sum = 0;
    for (double gap : gaps) gap_sum += gap;
    out.lines.push_back(value_line("gap", static_cast<std::uint64_t>(std::llround(gap_sum / n))));
    out.bits = bits;
    if (code > 0) {
      out.pre_data_bits = static_cast<std::uint32_t>(segments[0].second - segments[0].first);
      out.pre_data = value_of(bodies.front(), segments[0]);
    }
    if (code + 1 < segments.size()) {
      out.post_data_bits = static_cast<std::uint32_t>(segments.back().second - segments.back().first);
      out.post_data = value_of(bodies.front(), segments.back());
    }
    for (const auto& body : bodies) out.codes.push_back(value_of(body, segments[code]));
    return true;
  }
  return false;
}

bool write_bit_coded(const SignalRemote& remote, std::string& text) {
  if (remote.buttons.empty()) return false;
  BitLayout layout;
  if (!fit_biphase(remote, layout)) {
    layout = BitLayout{};
    if (!fit_pulse_coding(remote, true, layout)) {
      layout = BitLayout{};
      if (!fit_pulse_coding(remote, false, layout) && !fit_framed_pulse_distance(remote, layout)) return false;
    }
  }
  const Signal& first = remote.buttons.front().signal;
  char line[160];
  text = "#\n# written by vantrel: the buttons share one layout, written bit-coded as irrecord writes it\n#\n\nbegin remote\n\n";
  text += "  name  " + lirc_name(remote.name.empty() ? "vantrel" : remote.name, 0) + "\n";
  text += value_line("bits", layout.bits) + "\n";
  text += "  flags " + layout.flags + "\n  eps            30\n  aeps          100\n\n";
  for (const std::string& l : layout.lines) text += l + "\n";
  if (layout.pre_data_bits > 0) {
    text += value_line("pre_data_bits", layout.pre_data_bits) + "\n";
    text += value_line("pre_data", layout.pre_data, true) + "\n";
  }
  if (layout.post_data_bits > 0) {
    text += value_line("post_data_bits", layout.post_data_bits) + "\n";
    text += value_line("post_data", layout.post_data, true) + "\n";
  }
  if (remote.min_repeat > 0) text += value_line("min_repeat", remote.min_repeat) + "\n";
  std::snprintf(line, sizeof line, "  frequency    %ld\n", std::lround(first.carrier_hz > 0 ? first.carrier_hz : kDefaultFrequencyHz));
  text += line;
  if (first.duty > 0) {
    std::snprintf(line, sizeof line, "  duty_cycle   %ld\n", std::lround(first.duty * 100));
    text += line;
  }
  text += "\n      begin codes\n";
  std::map<std::string, int> taken;
  const int digits = static_cast<int>((layout.bits + 3) / 4);
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    std::string name = lirc_name(remote.buttons[i].name, i);
    if (taken[name]++ > 0) name.append(1, '_').append(std::to_string(taken[name]));
    // The name apart from the fixed-size line: a long one must not cut the code off.
    std::snprintf(line, sizeof line, " 0x%0*llX\n", digits, static_cast<unsigned long long>(layout.codes[i]));
    text += "          " + name + std::string(name.size() < 24 ? 24 - name.size() : 0, ' ') + line;
  }
  text += "      end codes\n\nend remote\n";
  return true;
}

}  // namespace

bool sniff_lirc(std::string_view text) {
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    const std::string content = strip_comment(line);
    if (content.empty()) continue;
    std::string_view rest = content;
    return equals_ignoring_case(next_word(rest), "begin") && equals_ignoring_case(next_word(rest), "remote");
  }
  return false;
}

bool read_lirc(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.clear();
  std::vector<LircRemote> remotes;
  Block block = Block::Outside;
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    const std::string content = strip_comment(line);
    if (content.empty()) continue;
    std::string_view rest = content;
    const std::string_view first = next_word(rest);
    const unsigned number = lines.number();
    const bool begin = equals_ignoring_case(first, "begin");
    const bool end = equals_ignoring_case(first, "end");
    const std::string_view what = (begin || end) ? next_word(rest) : std::string_view{};
    auto unexpected = [&] {
      error = line_error(number, "unexpected " + quoted_excerpt(content));
      return false;
    };
    switch (block) {
      case Block::Outside:
        if (!begin || !equals_ignoring_case(what, "remote")) return unexpected();
        remotes.emplace_back();
        remotes.back().line = number;
        block = Block::Remote;
        break;
      case Block::Remote:
        if (begin && equals_ignoring_case(what, "codes")) {
          block = Block::Codes;
        } else if (begin && equals_ignoring_case(what, "raw_codes")) {
          block = Block::RawCodes;
        } else if (end && equals_ignoring_case(what, "remote")) {
          if (!check_remote(remotes.back(), error)) return false;
          block = Block::Outside;
        } else if (begin || end) {
          return unexpected();
        } else if (!read_parameter(first, rest, number, remotes.back(), error)) {
          return false;
        }
        break;
      case Block::Codes:
        if (end && equals_ignoring_case(what, "codes")) {
          block = Block::Remote;
        } else if (begin || end) {
          return unexpected();
        } else {
          BitCode code{std::string(first), number, {}};
          for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
            std::uint64_t value = 0;
            if (!read_number(word, number, UINT64_MAX, value, error)) return false;
            code.codes.push_back(value);
          }
          if (code.codes.empty()) return error = line_error(number, "button " + quoted_excerpt(first) + " has no code"), false;
          remotes.back().codes.push_back(std::move(code));
        }
        break;
      case Block::RawCodes:
        if (end && equals_ignoring_case(what, "raw_codes")) {
          block = Block::Remote;
        } else if (begin || end) {
          return unexpected();
        } else if (equals_ignoring_case(first, "name")) {
          const std::string_view name = next_word(rest);
          if (name.empty()) return error = line_error(number, "name needs a button name"), false;
          remotes.back().raw_codes.push_back({std::string(name), number, {}});
        } else {
          if (remotes.back().raw_codes.empty()) return unexpected();
          std::vector<std::uint32_t>& durations = remotes.back().raw_codes.back().durations;
          for (std::string_view word = first; !word.empty(); word = next_word(rest)) {
            std::uint32_t value = 0;
            if (!read_duration(word, number, value, error)) return false;
            if (durations.size() >= kMostTimings) return error = too_long(number), false;
            durations.push_back(value);
          }
        }
        break;
    }
  }
  if (block != Block::Outside) {
    error = line_error(lines.number(), "the file ends inside a remote (no \"end remote\")");
    return false;
  }
  if (remotes.empty()) {
    error = "holds no remote";
    return false;
  }
  for (const LircRemote& remote : remotes)
    for (const RawCode& raw : remote.raw_codes)
      if (raw.durations.size() % 2 == 0)
        return error = line_error(raw.line, "raw code " + quoted_excerpt(raw.name) + " must end with a pulse"), false;
  for (const LircRemote& remote : remotes) {
    out.remotes.emplace_back();
    if (!render_remote(remote, out.remotes.back(), error)) return false;
  }
  return true;
}

bool write_lirc(const SignalRemote& remote, std::string& text, std::string& error) {
  if (write_bit_coded(remote, text)) return true;
  // A raw code must hold a pulse: buttons that send nothing have none to write.
  for (const SignalButton& button : remote.buttons)
    if (button.signal.intro.count() == 0) {
      error = "\"" + button.name + "\" sends nothing, which a raw code cannot say";
      return false;
    }
  // One gap for all: the spaces after the frames where they agree, else the
  // frames' whole lengths where those agree (CONST_LENGTH), else the longest space.
  std::uint64_t longest_gap = 0, longest_frame = 0;
  bool same_gaps = true, same_lengths = true;
  std::uint64_t first_gap = 0, first_length = 0;
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const TimingSequence& intro = remote.buttons[i].signal.intro;
    const std::uint64_t gap = intro.count() % 2 == 0 && intro.count() > 0 ? intro.durations_us[intro.count() - 1] : 0;
    const std::uint64_t length = timing_total_us(intro);
    if (i == 0) first_gap = gap, first_length = length;
    same_gaps = same_gaps && near(gap, first_gap);
    same_lengths = same_lengths && near(length, first_length);
    longest_gap = std::max(longest_gap, gap);
    longest_frame = std::max(longest_frame, length);
  }
  const bool const_length = !same_gaps && same_lengths;
  const double carrier = remote.buttons.empty() ? kDefaultFrequencyHz : remote.buttons.front().signal.carrier_hz;
  const double duty = remote.buttons.empty() ? 0 : remote.buttons.front().signal.duty;
  char line[128];
  text = "#\n# written by vantrel: one raw code per button, as the Vantrel adapter sends it\n#\n\nbegin remote\n\n";
  text += "  name  " + lirc_name(remote.name.empty() ? "vantrel" : remote.name, 0) + "\n";
  text += std::string("  flags RAW_CODES") + (const_length ? "|CONST_LENGTH" : "") + "\n";
  text += "  eps            30\n  aeps          100\n";
  std::snprintf(line, sizeof line, "  frequency    %ld\n", std::lround(carrier));
  text += line;
  if (duty > 0) {
    std::snprintf(line, sizeof line, "  duty_cycle   %ld\n", std::lround(duty * 100));
    text += line;
  }
  std::snprintf(line, sizeof line, "  gap          %llu\n",
                static_cast<unsigned long long>(const_length ? longest_frame : longest_gap));
  text += line;
  text += "\n      begin raw_codes\n";
  std::map<std::string, int> taken;
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    std::string name = lirc_name(remote.buttons[i].name, i);
    if (taken[name]++ > 0) name.append(1, '_').append(std::to_string(taken[name]));
    text += "\n          name " + name + "\n";
    const TimingSequence& intro = remote.buttons[i].signal.intro;
    const std::uint32_t body = intro.count() % 2 == 0 && intro.count() > 0 ? intro.count() - 1 : intro.count();
    for (std::uint32_t k = 0; k < body; ++k) {
      std::snprintf(line, sizeof line, "%s %8u", k % kDurationsPerLine == 0 ? "           " : "", intro.durations_us[k]);
      text += line;
      if (k % kDurationsPerLine == kDurationsPerLine - 1 || k + 1 == body) text += "\n";
    }
  }
  text += "\n      end raw_codes\n\nend remote\n";
  return true;
}
