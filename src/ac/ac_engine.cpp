/*
 * Converts between field=value settings, the state bytes of an air-conditioner press and its mark
 * and space timings, driven by table rows rather than by code for each model. Going out,
 * make_state starts from the row's defaults or a base, writes the settings through apply_all and
 * seals the checks; render then turns the bytes into timings and computes no check itself. Coming
 * in, read_press tries the rows in table order with try_layout, takes the first whose timings and
 * signature fit, and has settings_of name what the bytes hold. A failing checksum is reported in
 * the reading but does not reject the row. Nothing is kept between calls, but a State points to
 * its row, which must outlive it.
 */
#include "ac/ac_engine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "signal/signal.h"

namespace ac {
namespace {

// How far a measured duration may stray from the row's and still match: a
// share of it, but never less than a fixed margin, since receivers lengthen
// marks and shorten spaces by a roughly constant amount.
constexpr double kTolerance = 0.35;
constexpr double kMarginUs = 180.0;
// A gap between parts only has to be clearly longer than any bit's space.
constexpr double kGapShare = 0.55;
// Rows named as closest when no row matches.
constexpr std::size_t kClosestShown = 3;

bool near(std::uint32_t measured, std::uint32_t nominal) {
  // The fixed margin governs nominals below about 514 us: 400 accepts 220 to 580. Above that the
  // share takes over: 1000 accepts about 650 to 1350.
  const double allowed = std::max(kTolerance * nominal, kMarginUs);
  // The subtraction is done in double because unsigned values would wrap when the measured time is
  // the shorter one.
  return std::abs(static_cast<double>(measured) - nominal) <= allowed;
}

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, so a char that may be signed goes through
           // unsigned char first.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The bits of mask in byte as one number, lowest first.
int get_bits(std::uint8_t byte, std::uint8_t mask) {
  // The mask's bits need not be adjacent, as each one found takes the next place in the result:
  // byte 0x80 under mask 0x81 gives 2, because bit 7 becomes the second bit.
  int value = 0, at = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (mask & (1u << bit)) {
      value |= ((byte >> bit) & 1) << at;
      ++at;
    }
  }
  return value;
}

// The reverse of get_bits. Bits outside the mask keep their value, and bits of value beyond the
// mask's width are dropped, so callers may pass a number that continues in a second byte.
void put_bits(std::uint8_t& byte, std::uint8_t mask, int value) {
  int at = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (mask & (1u << bit)) {
      const std::uint8_t one = static_cast<std::uint8_t>(1u << bit);
      byte = static_cast<std::uint8_t>(((value >> at) & 1) ? (byte | one) : (byte & ~one));
      ++at;
    }
  }
}

int mask_width(std::uint8_t mask) { return __builtin_popcount(mask); }

std::string hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

bool is_number(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers test is_number first; the result stays 0 when nothing can be parsed or the number
// overflows an int.
int number_of(std::string_view name) {
  int value = 0;
  std::from_chars(name.data(), name.data() + name.size(), value);
  return value;
}

constexpr int kMinutesPerDay = 24 * 60;

std::string clock_text(int minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

// "07:30" as minutes since midnight; -1 when it is no time of day.
int clock_minutes(const std::string& text) {
  // Exactly five characters are required, so "7:30" is refused and the fixed indexes below stay in
  // range.
  if (text.size() != 5 || text[2] != ':') return -1;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return -1;
  const int hours = (text[0] - '0') * 10 + (text[1] - '0'), minutes = (text[3] - '0') * 10 + (text[4] - '0');
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : -1;
}

// A field's number: its bits, and where it goes on in a second byte, those above them.
int field_code(const Field& field, const std::uint8_t* bytes) {
  // With mask 0x0F holding 5 and a one-bit mask2 holding 1, the code is 5 | 1 << 4 = 21. A mask2
  // of 0 means the field has no second byte.
  int code = get_bits(bytes[field.byte], field.mask);
  if (field.mask2) code |= get_bits(bytes[field.byte2], field.mask2) << mask_width(field.mask);
  return code;
}

void put_field_code(const Field& field, int code, std::uint8_t* bytes) {
  // The first call stores only as many low bits as mask has; the shift in the second drops exactly
  // those, which mirrors field_code.
  put_bits(bytes[field.byte], field.mask, code);
  if (field.mask2) put_bits(bytes[field.byte2], field.mask2, code >> mask_width(field.mask));
}

// The values of a field as users type them: runs of consecutive numbers as "a..b".
std::string value_range(const Field& field) {
  // The last time is one step before midnight: steps of 30 minutes give 00:00..23:30.
  if (field.minutes) return clock_text(0) + ".." + clock_text(kMinutesPerDay - field.minutes);
  if (field.values.empty()) return std::to_string(field.min) + ".." + std::to_string(field.max);
  std::string text;
  const auto& values = field.values;
  // Values auto, 1, 2, 3, quiet come out as "auto|1..3|quiet". The index jumps to the end of each
  // run, so i is advanced in the body.
  for (std::size_t i = 0; i < values.size();) {
    std::size_t end = i + 1;
    // A name given to a second code (one read, never written) is listed once.
    const bool again = std::any_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](const Value& v) { return v.name == values[i].name; });
    if (again) {
      i = end;
      continue;
    }
    if (is_number(values[i].name)) {
      while (end < values.size() && is_number(values[end].name) &&
             number_of(values[end].name) == number_of(values[end - 1].name) + 1)
        ++end;
    }
    if (!text.empty()) text += '|';
    text += values[i].name;
    if (end - i > 1) {
      text += "..";
      text += values[end - 1].name;
    }
    i = end;
  }
  return text;
}

std::string field_names(const Row& row) {
  std::string text;
  for (const Field& field : row.fields) {
    if (!text.empty()) text += ' ';
    text += field.name;
  }
  return text;
}

std::string number_text(int code, const Field& field) {
  if (field.minutes) {
    const int minutes = code * field.minutes;
    // A code can hold more than a day: at 30 minutes a code, 48 would be 24:00, so it is shown as
    // "?48".
    return minutes < kMinutesPerDay ? clock_text(minutes) : "?" + std::to_string(code);
  }
  // Undoes the value * scale + bias of apply: with scale 2 and bias 0, code 49 gives 24 and a
  // remainder, hence "24.5".
  const int units = code - field.bias;
  if (units % field.scale == 0) return std::to_string(units / field.scale);
  return std::to_string(units / field.scale) + ".5";  // only halves: scale is 1 or 2
}

// Such a field has no bits in the state; its value lives in State::off, so code that reads or
// writes field bits has to branch off before it.
bool is_off_power(const Field& field) { return field.mask == 0; }

using Fixes = std::array<Fixed, 2>;

// A mask of 0 marks an unused slot of the pair.
bool fixes_some(const Fixes& fixes) {
  return std::any_of(fixes.begin(), fixes.end(), [](const Fixed& f) { return f.mask != 0; });
}

// Whether the state holds every code the value fixes (and it fixes some).
bool holds(const Fixes& fixes, const std::uint8_t* bytes) {
  // Without the fixes_some test, a value with two unused slots would count as held, since all_of
  // would pass over both.
  return fixes_some(fixes) && std::all_of(fixes.begin(), fixes.end(), [&](const Fixed& f) {
           return f.mask == 0 || get_bits(bytes[f.byte], f.mask) == f.code;
         });
}

void put_fixed(const Fixes& fixes, std::uint8_t* bytes) {
  for (const Fixed& f : fixes)
    if (f.mask != 0) put_bits(bytes[f.byte], f.mask, f.code);
}

void put_defaults(const Row& row, const Fixes& fixes, std::uint8_t* bytes) {
  for (const Fixed& f : fixes)
    if (f.mask != 0) put_bits(bytes[f.byte], f.mask, get_bits(row.defaults[f.byte], f.mask));
}

// The named value the state holds in a field of values: one whose fixed bits
// hold too, else one that fixes none, else any of that code; null when none is.
const Value* held_value(const Field& field, const std::uint8_t* bytes) {
  // Several values may share one code and differ only in the other bits they fix, which is why the
  // code alone does not settle the name.
  if (field.values.empty() || is_off_power(field)) return nullptr;
  const int code = get_bits(bytes[field.byte], field.mask);
  const Value* plain = nullptr;
  const Value* any = nullptr;
  for (const Value& v : field.values) {
    if (v.code != code) continue;
    // A full match ends the search at once; the two weaker candidates are only remembered, the
    // first of each kind, until the list is exhausted.
    if (holds(v.fixes, bytes)) return &v;
    if (!fixes_some(v.fixes) && !plain) plain = &v;
    if (!any) any = &v;
  }
  return plain ? plain : any;
}

// The fixed bits in force: those of every value the state holds that fixes some.
std::vector<Fixed> fixes_in_force(const Row& row, const std::uint8_t* bytes) {
  // The entries are copies of the table's codes, so they stay valid when the state bytes are
  // overwritten later; apply_all depends on this.
  std::vector<Fixed> fixes;
  for (const Field& field : row.fields)
    if (const Value* v = held_value(field, bytes); v && holds(v->fixes, bytes))
      for (const Fixed& f : v->fixes)
        if (f.mask != 0) fixes.push_back(f);
  return fixes;
}

bool fixes_any_value(const Field& field) {
  return std::any_of(field.values.begin(), field.values.end(), [](const Value& v) { return fixes_some(v.fixes); });
}

// Whether fixed bits cover the field's own (a mode's fixed temperature).
bool covers(const Fixed& fixed, const Field& field) {
  // One shared bit is enough; the fixed mask need not contain the whole field.
  return (fixed.byte == field.byte && (fixed.mask & field.mask) != 0) ||
         (field.mask2 != 0 && fixed.byte == field.byte2 && (fixed.mask & field.mask2) != 0);
}

// Writes one setting, as a time, a number or a named value depending on the field. The checks come
// before any write, so a refused setting leaves the state as it was.
Status apply(const Row& row, const Setting& setting, State& state) {
  const auto field =
      std::find_if(row.fields.begin(), row.fields.end(), [&](const Field& f) { return iequal(f.name, setting.field); });
  if (field == row.fields.end())
    return fail(ErrorKind::Usage,
                std::string(row.name) + " has no field '" + setting.field + "'; its fields: " + field_names(row));
  // Dereferences field, so it may be called only after the test for an unknown name above.
  const auto invalid = [&] {
    return fail(ErrorKind::Usage, std::string(row.name) + " " + std::string(field->name) + "=" + setting.value +
                                      ": valid are " + value_range(*field));
  };
  if (field->minutes) {
    const int minutes = clock_minutes(setting.value);
    // With steps of 30 minutes, 07:30 is 450 minutes and code 15, while 07:40 leaves a remainder
    // and is refused.
    if (minutes < 0 || minutes % field->minutes != 0) return invalid();
    put_field_code(*field, minutes / field->minutes, state.bytes);
    return {};
  }
  if (field->values.empty()) {
    // A number, in halves where the field holds them.
    char* end = nullptr;
    const double value = std::strtod(setting.value.c_str(), &end);
    // The empty text needs its own test because strtod reads it as 0 with nothing left over. The
    // end test refuses "24x", and isfinite catches NaN, which would pass both range comparisons.
    if (setting.value.empty() || *end != '\0' || !std::isfinite(value) || value < field->min || value > field->max)
      return invalid();
    const double code = value * field->scale + field->bias;
    // Only values that land on a whole code pass: with scale 2 and bias 0, 24.5 becomes 49, but
    // 24.3 becomes 48.6 and is refused.
    if (code != static_cast<int>(code)) return invalid();
    put_field_code(*field, static_cast<int>(code), state.bytes);
    return {};
  }
  // The first value of that name wins, so a name listed again with another code is written with
  // its first code.
  const auto value = std::find_if(field->values.begin(), field->values.end(),
                                  [&](const Value& v) { return iequal(v.name, setting.value); });
  if (value == field->values.end()) return invalid();
  // This must come before the bit writes below: the field has no mask, and make_state acts on the
  // flag once the settings are in.
  if (is_off_power(*field)) {
    state.off = value->code == 0;
    return {};
  }
  // Leaving a value that fixed other bits gives them back their default.
  if (const Value* was = held_value(*field, state.bytes); was && was != &*value && holds(was->fixes, state.bytes))
    put_defaults(row, was->fixes, state.bytes);
  put_bits(state.bytes[field->byte], field->mask, value->code);
  // Written after the old value's bits went back to default, since both values may fix the same
  // bits and the new ones must win.
  put_fixed(value->fixes, state.bytes);
  return {};
}

// The settings into the state: first those of fields whose values fix other
// bits (the mode), then the rest, and then the fixed bits again, as the
// remote sends them whatever else is set (a temperature in dry mode).
Status apply_all(const Row& row, std::span<const Setting> settings, State& state) {
  // A setting that names no field counts as not fixing, so it reaches the second loop, where apply
  // reports it.
  const auto fixing = [&](const Setting& setting) {
    return std::any_of(row.fields.begin(), row.fields.end(),
                       [&](const Field& f) { return iequal(f.name, setting.field) && fixes_any_value(f); });
  };
  for (const Setting& setting : settings)
    if (fixing(setting))
      if (Status applied = apply(row, setting, state); !applied) return applied;
  // Taken before the other settings are written: once one of them overwrites a fixed bit, holds
  // would no longer recognise the value and its fixed bits would be lost.
  const std::vector<Fixed> fixes = fixes_in_force(row, state.bytes);
  for (const Setting& setting : settings)
    if (!fixing(setting))
      if (Status applied = apply(row, setting, state); !applied) return applied;
  // A temperature given with a mode that fixes it is therefore still checked for range and
  // written, then replaced here by the mode's own code.
  for (const Fixed& fixed : fixes) put_bits(state.bytes[fixed.byte], fixed.mask, fixed.code);
  return {};
}

// The value a check computes for the state, its own bits left out.
int check_value(const Checksum& check, const std::uint8_t* bytes) {
  // Clearing the check's own bits makes the result the same before and after the check is stored,
  // even when its byte lies inside the range. seal and check_failure can then share this function.
  const auto covered = [&](int i) {
    std::uint8_t b = bytes[i];
    if (i == check.byte) b &= static_cast<std::uint8_t>(~check.mask);
    if (check.mask2 && i == check.byte2) b &= static_cast<std::uint8_t>(~check.mask2);
    return b;
  };
  int value = check.init;
  switch (check.kind) {
    case Check::None:
    case Check::InvertedCopy:
      // Neither kind yields a single number; seal and check_failure handle inverted copies pair by
      // pair.
      return 0;
    case Check::Sum:
      for (int i = check.first; i <= check.last; ++i) value += covered(i);
      return value & 0xFF;
    case Check::NegatedSum:
      for (int i = check.first; i <= check.last; ++i) value -= covered(i);
      // The masking wraps a negative total into a byte: from init 0, bytes adding up to 0x110 give
      // 0xF0, which brings their sum to 0 modulo 256.
      return value & 0xFF;
    case Check::Xor:
      for (int i = check.first; i <= check.last; ++i) value ^= covered(i);
      return value & 0xFF;
    case Check::NibbleSum: {
      // The two ranges add to the same total and may each take low nibbles, high nibbles or both:
      // byte 0x5A adds 10, 5 or 15.
      const auto add = [&](int first, int last, int nibbles) {
        for (int i = first; i <= last; ++i) {
          if (nibbles & kLowNibbles) value += covered(i) & 0x0F;
          if (nibbles & kHighNibbles) value += covered(i) >> 4;
        }
      };
      add(check.first, check.last, check.nibbles);
      if (check.nibbles2) add(check.first2, check.last2, check.nibbles2);
      return value & 0x0F;
    }
    case Check::OneBits:
      for (int i = check.first; i <= check.last; ++i) value += __builtin_popcount(covered(i));
      // The complement of the count: from init 0, ten set bits give 0x0A ^ 0xFF = 0xF5.
      return (value ^ 0xFF) & 0xFF;
    case Check::Crc8:
      for (int i = check.first; i <= check.last; ++i) {
        // Bits are taken highest first. With a polynomial of 0x31, a value of 0x80 shifts its top
        // bit out and becomes 0x31 after one step.
        value ^= covered(i);
        for (int bit = 0; bit < 8; ++bit)
          value = (value & 0x80) ? ((value << 1) ^ check.poly) & 0xFF : (value << 1) & 0xFF;
      }
      return value;
  }
  return 0;
}

void store_check(const Checksum& check, int value, std::uint8_t* bytes) {
  // A check may be split over two bytes: mask takes the low bits and mask2 those above them, the
  // same split stored_check joins again.
  put_bits(bytes[check.byte], check.mask, value);
  if (check.mask2) put_bits(bytes[check.byte2], check.mask2, value >> mask_width(check.mask));
}

int stored_check(const Checksum& check, const std::uint8_t* bytes) {
  int value = get_bits(bytes[check.byte], check.mask);
  if (check.mask2) value |= get_bits(bytes[check.byte2], check.mask2) << mask_width(check.mask);
  return value;
}

// ---- Timing

// The bits of each part of a press of this layout.
std::span<const std::uint16_t> layout_parts(const Row& row, bool off, std::array<std::uint16_t, kMaxParts>& room) {
  // The list of parts ends at its first 0, or at the end of the array when all entries are used.
  if (!off) {
    const auto end = std::find(row.frame.part_bits.begin(), row.frame.part_bits.end(), 0);
    return {row.frame.part_bits.begin(), end};
  }
  // The off press is a single part of whole bytes. Its length is kept in the caller's array
  // because the returned span points there, so room must outlive the span.
  room = {static_cast<std::uint16_t>(row.off_state.size() * 8)};
  return {room.data(), 1};
}

bool set_bit(std::uint8_t* bytes, int index, BitOrder order, bool one) {
  if (index / 8 >= kMaxStateBytes) return false;
  // Index 9 is in byte 1: bit 1 when the lowest bit is sent first, else bit 6.
  const int bit = order == BitOrder::LsbFirst ? index % 8 : 7 - index % 8;
  // Zeros are not written, so the bytes must be all zero before the first call.
  if (one) bytes[index / 8] = static_cast<std::uint8_t>(bytes[index / 8] | (1u << bit));
  return true;
}

// The index has to lie within bytes; unlike set_bit, this does not test it.
bool get_bit(const std::uint8_t* bytes, int index, BitOrder order) {
  const int bit = order == BitOrder::LsbFirst ? index % 8 : 7 - index % 8;
  return (bytes[index / 8] >> bit) & 1;
}

// Walks a press against one layout; `matched` counts the entries that fitted.
struct Attempt {
  bool ok = false;
  std::size_t matched = 0;
  // Entries in one complete copy of the layout; read_press divides matched by it to rank rows that
  // failed.
  std::size_t expected = 1;
  std::string stopped;  // where and why, when !ok
  State state;
};

// Where in a layout the walk is: "part 2 bit 17", "intro"; spelled out only
// when the walk stops there.
struct Where {
  const char* what;
  int part = -1;  // from 0; -1 for none
  int bit = -1;   // from 0; -1 for none

  std::string text() const {
    // Parts are printed from 1 but bits from 0, so part 1 with bit 17 reads "part 2 bit 17".
    std::string out = part >= 0 ? "part " + std::to_string(part + 1) + (what[0] ? " " : "") : "";
    out += what;
    if (bit >= 0) out += (what[0] ? " " : "") + std::to_string(bit);
    return out;
  }
};

// Steps through the measured durations. The position moves only past entries that fit, so after a
// failure at() tells how far the layout matched, and stop has left the reason in the attempt. It
// holds a view and a reference, so the durations and the attempt must outlive it.
class Walker {
 public:
  Walker(std::span<const std::uint32_t> d, Attempt& attempt) : d_(d), attempt_(attempt) {}

  bool entry(std::uint32_t nominal, Where where) {
    if (at_ >= d_.size()) return stop(where, "the press ends");
    if (!near(d_[at_], nominal)) return stop(where, std::to_string(d_[at_]) + " us, not " + std::to_string(nominal));
    ++at_;
    return true;
  }
  // A space that is a gap: long enough, or the end of the press.
  bool gap(std::uint32_t nominal, Where where) {
    if (at_ >= d_.size()) return true;
    // There is no upper limit: for a nominal 10000 us, 5000 stops the walk while 6000 or anything
    // longer passes.
    if (d_[at_] < kGapShare * nominal) return stop(where, std::to_string(d_[at_]) + " us is too short a pause");
    ++at_;
    return true;
  }
  // A bit: a mark and a short or a long space; -1 when neither.
  int bit(const Frame& frame, Where where) {
    if (!entry(frame.bit_mark, where)) return -1;
    // The -1 must be given explicitly, because the false that stop returns would read as a 0 bit.
    if (at_ >= d_.size()) return stop(where, "the press ends"), -1;
    const std::uint32_t space = d_[at_];
    // With nominal spaces of 560 and 690 us, a measured 640 is near both, 80 and 50 away, and
    // reads as 1. An equal distance reads as 0.
    const bool one = near(space, frame.one_space), zero = near(space, frame.zero_space);
    if (!one && !zero)
      return stop(where, "space " + std::to_string(space) + " us is neither " + std::to_string(frame.zero_space) +
                             " nor " + std::to_string(frame.one_space)),
             -1;
    ++at_;
    // Both near only when the two spaces are close; the nearer wins.
    if (one && zero) return std::abs(double(space) - frame.one_space) < std::abs(double(space) - frame.zero_space);
    return one ? 1 : 0;
  }
  std::size_t at() const { return at_; }

 private:
  bool stop(Where where, const std::string& why) {
    attempt_.stopped = where.text() + ": " + why;
    return false;
  }
  std::span<const std::uint32_t> d_;
  Attempt& attempt_;
  std::size_t at_ = 0;
};

std::size_t expected_entries(const Frame& frame, std::span<const std::uint16_t> parts) {
  std::size_t n = 0;
  for (std::uint32_t e : frame.intro) n += e != 0;
  for (std::uint16_t bits : parts) {
    for (std::uint32_t e : frame.lead) n += e != 0;
    // Two entries a bit, plus the closing mark and the space after it: a 48-bit part adds 98 to
    // its lead.
    n += 2u * bits + 2;
    // The break counts only when bits follow it, just as the walk meets it only on reaching the
    // bit after it.
    if (frame.split_bytes && bits > frame.split_bytes * 8) n += 2u * frame.split_bit_count + 2;
  }
  return n;
}

void try_layout(const Row& row, bool off, std::span<const std::uint32_t> d, Attempt& attempt) {
  const Frame& frame = row.frame;
  std::array<std::uint16_t, kMaxParts> room{};
  const auto parts = layout_parts(row, off, room);
  // A fresh attempt also clears the state bytes left by the previous layout, which set_bit relies
  // on.
  attempt = Attempt{};
  attempt.expected = expected_entries(frame, parts);
  attempt.state.row = &row;
  attempt.state.off = off;
  Walker walk(d, attempt);
  const auto done = [&](bool ok) {
    attempt.matched = walk.at();
    attempt.ok = ok;
  };
  for (std::size_t i = 0; i < frame.intro.size() && frame.intro[i]; ++i) {
    // Only the space that ends the intro is treated as a gap without an upper limit. In mark,
    // space, mark, space the first space must match closely and the second only has to be long
    // enough.
    const bool pause = i % 2 == 1 && (i + 1 == frame.intro.size() || !frame.intro[i + 1]);
    if (!(pause ? walk.gap(frame.intro[i], {"intro pause"}) : walk.entry(frame.intro[i], {"intro"})))
      return done(false);
  }
  // Runs on across parts, so their bits join into one row of bytes; bits of a break are not
  // counted.
  int bit_index = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const int part = static_cast<int>(p);
    for (std::uint32_t e : frame.lead)
      if (e && !walk.entry(e, {"lead", part})) return done(false);
    for (int b = 0; b < parts[p]; ++b) {
      if (frame.split_bytes && b == frame.split_bytes * 8) {
        // The break's bits must have a valid bit's timing, but their values are neither compared
        // nor stored. With split_bytes of 4 they come between bits 31 and 32 of the part.
        for (int s = 0; s < frame.split_bit_count; ++s)
          if (walk.bit(frame, {"break", part}) < 0) return done(false);
        if (!walk.entry(frame.bit_mark, {"break", part}) || !walk.entry(frame.split_gap, {"break pause", part}))
          return done(false);
      }
      const int one = walk.bit(frame, {"bit", part, b});
      if (one < 0 || !set_bit(attempt.state.bytes, bit_index, frame.order, one == 1)) return done(false);
      ++bit_index;
    }
    if (!walk.entry(frame.bit_mark, {"end", part})) return done(false);
    // The space after the last part is not tested, since a recording may end with the closing
    // mark.
    if (p + 1 < parts.size() && !walk.gap(frame.part_gap, {"pause", part})) return done(false);
  }
  // A press sent once ends here; one that is longer is another row's, whose
  // first part looks like this one (Kelvinator's first half is a Gree press).
  if (frame.copies == 1 && walk.at() + 1 < d.size()) {
    // One entry left over, the space after the closing mark, is accepted; only more than that
    // leads here. For layouts sent in several copies the later ones are not walked.
    attempt.stopped = "the press goes on after " + std::to_string(parts.size()) + " part(s)";
    return done(false);
  }
  // Rounds up to whole bytes: 12 bits take 2.
  attempt.state.length = (bit_index + 7) / 8;
  // Sets matched to the full walk before the signature is compared, so a row refused only by its
  // signature still ranks high among the closest.
  done(true);
  // A signature that differs makes the frame someone else's.
  if (off) {
    if (!std::equal(row.off_state.begin(), row.off_state.end(), attempt.state.bytes)) {
      attempt.ok = false;
      attempt.stopped = "not its off press";
    }
    return;
  }
  for (const Span& span : row.signature) {
    for (int i = span.first; i < span.first + span.count; ++i) {
      // The defaults double as the pattern for signature bytes, so changing a default inside a
      // signature span also changes which presses the row accepts.
      if (attempt.state.bytes[i] != row.defaults[i]) {
        attempt.ok = false;
        attempt.stopped =
            "byte " + std::to_string(i) + " is " + hex(attempt.state.bytes[i]) + ", not " + hex(row.defaults[i]);
        return;
      }
    }
  }
}

bool append(TimingSequence& out, bool mark, std::uint32_t us) { return timing_append(out, mark, us); }

}  // namespace

const Row* find_row(std::string_view name) {
  for (const Row& row : ac_rows())
    if (iequal(row.name, name)) return &row;
  return nullptr;
}

std::string row_names() {
  std::string text;
  for (const Row& row : ac_rows()) {
    if (!text.empty()) text += ' ';
    text += row.name;
  }
  return text;
}

Result<Setting> parse_setting(std::string_view text) {
  // Splits at the first equals sign: "a=b=c" gives field "a" and value "b=c". An empty field or
  // value is refused.
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size())
    return fail(ErrorKind::Usage, "'" + std::string(text) + "' is not field=value");
  return Setting{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

Result<State> make_state(const Row& row, std::span<const Setting> settings, const State* base) {
  State state;
  // A base is used only when it belongs to this very row and is not an off press, whose bytes
  // follow another layout; otherwise the defaults apply.
  if (base && base->row == &row && !base->off) {
    state = *base;
  } else {
    state.row = &row;
    state.length = row.length;
    std::copy(row.defaults, row.defaults + row.length, state.bytes);
  }
  state.off = false;
  // All settings are checked even if one of them turns the power off, so an off request with an
  // invalid temperature still fails.
  if (Status applied = apply_all(row, settings, state); !applied) return applied.error();
  if (state.off) {
    // The row's own "off" press carries nothing else.
    std::fill(std::begin(state.bytes), std::end(state.bytes), std::uint8_t{0});
    // Copied over zeroed bytes because the off press may be shorter than the normal state. It
    // returns without seal, as its bytes are complete in the table.
    std::copy(row.off_state.begin(), row.off_state.end(), state.bytes);
    state.length = static_cast<int>(row.off_state.size());
    return state;
  }
  seal(state);
  return state;
}

// The bytes must be final before this runs; any later change calls for sealing again. The mirrored
// bytes are copied first so that checks covering them see the copied values.
void seal(State& state) {
  if (state.off) return;
  const Row& row = *state.row;
  for (int i = 0; i < row.mirror.count; ++i) state.bytes[row.mirror.to + i] = state.bytes[row.mirror.from + i];
  // The row's order matters: a check whose range includes an earlier check's byte works on the
  // value just stored there.
  for (const Checksum& check : row.checks) {
    if (check.kind == Check::InvertedCopy) {
      // Bytes go in pairs, each second one the inverse of the first: 0xB2 is followed by 0x4D. A
      // single byte left at the end is not touched.
      for (int i = check.first; i + 1 <= check.last; i += 2)
        state.bytes[i + 1] = static_cast<std::uint8_t>(~state.bytes[i]);
    } else if (check.kind != Check::None) {
      store_check(check, check_value(check, state.bytes), state.bytes);
    }
  }
}

std::string check_failure(const State& state) {
  if (state.off) return {};
  for (const Checksum& check : state.row->checks) {
    if (check.kind == Check::InvertedCopy) {
      for (int i = check.first; i + 1 <= check.last; i += 2) {
        // The cast is needed because ~ works on int and would give a negative number that equals
        // no byte.
        const auto inverse = static_cast<std::uint8_t>(~state.bytes[i]);
        if (state.bytes[i + 1] != inverse)
          return "byte " + std::to_string(i + 1) + " is " + hex(state.bytes[i + 1]) + ", not the inverse " +
                 hex(inverse) + " of byte " + std::to_string(i);
      }
    } else if (check.kind != Check::None) {
      const int want = check_value(check, state.bytes), have = stored_check(check, state.bytes);
      if (want != have)
        return "byte " + std::to_string(check.byte) + " holds check " + hex(static_cast<std::uint8_t>(have)) +
               ", the bytes give " + hex(static_cast<std::uint8_t>(want));
    }
  }
  return {};
}

Settings settings_of(const State& state) {
  Settings settings;
  // An off press holds a fixed pattern instead of field codes, so its bytes must not be searched
  // for values.
  const std::vector<Fixed> fixes = state.off ? std::vector<Fixed>{} : fixes_in_force(*state.row, state.bytes);
  for (const Field& field : state.row->fields) {
    if (is_off_power(field)) {
      settings.push_back({std::string(field.name), state.off ? "off" : "on"});
      continue;
    }
    if (state.off) continue;  // an "off" press of its own says nothing else
    // Bits a value fixes say nothing of their own field (the temperature in dry mode).
    const bool fixed = !fixes_any_value(field) &&
                       std::any_of(fixes.begin(), fixes.end(), [&](const Fixed& f) { return covers(f, field); });
    // The field is left out altogether. Fields whose own values fix bits are exempt from this, so
    // a mode is still listed.
    if (fixed) continue;
    const int code = field_code(field, state.bytes);
    std::string value;
    if (field.values.empty()) {
      value = number_text(code, field);
    } else {
      const Value* named = held_value(field, state.bytes);
      // A code without a name is kept visible, for example as "?7", instead of dropping the field.
      value = named ? std::string(named->name) : "?" + std::to_string(code);
    }
    settings.push_back({std::string(field.name), value});
  }
  return settings;
}

// Sends the bytes as they stand, so the state should come from make_state or have been sealed.
Status render(const State& state, Signal& out) {
  const Row& row = *state.row;
  const Frame& frame = row.frame;
  signal_clear(out);
  out.carrier_hz = frame.carrier_hz;
  out.duty = 0.5;
  TimingSequence& seq = out.intro;
  bool fits = true;
  // Once an append fails, fits stays false and the short circuit skips the remaining entries,
  // which lets the loops run without checks of their own.
  const auto put = [&](bool mark, std::uint32_t us) { fits = fits && append(seq, mark, us); };
  for (std::size_t i = 0; i < frame.intro.size() && frame.intro[i]; ++i) put(i % 2 == 0, frame.intro[i]);
  std::array<std::uint16_t, kMaxParts> room{};
  const auto parts = layout_parts(row, state.off, room);
  for (int copy = 0; copy < frame.copies; ++copy) {
    // Starts again for each copy, so the copies carry the same bytes; the intro above is sent only
    // once.
    int bit_index = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      for (std::size_t i = 0; i < frame.lead.size() && frame.lead[i]; ++i) put(i % 2 == 0, frame.lead[i]);
      for (int b = 0; b < parts[p]; ++b) {
        if (frame.split_bytes && b == frame.split_bytes * 8) {
          for (int s = 0; s < frame.split_bit_count; ++s) {
            put(true, frame.bit_mark);
            // The break's bits go lowest first: split_bits 2 with a count of 3 gives short, long,
            // short.
            put(false, (frame.split_bits >> s) & 1 ? frame.one_space : frame.zero_space);
          }
          put(true, frame.bit_mark);
          put(false, frame.split_gap);
        }
        put(true, frame.bit_mark);
        put(false, get_bit(state.bytes, bit_index++, frame.order) ? frame.one_space : frame.zero_space);
      }
      put(true, frame.bit_mark);
      const bool last_part = p + 1 == parts.size(), last_copy = copy + 1 == frame.copies;
      // Two parts sent in two copies are followed in turn by part_gap, copy_gap, part_gap and
      // end_gap.
      put(false, !last_part ? frame.part_gap : !last_copy ? frame.copy_gap : frame.end_gap);
    }
  }
  // By now out holds the entries appended before the failure, so a caller must not use it as a
  // press.
  if (!fits) return fail(ErrorKind::Capacity, std::string(row.name) + " press does not fit a timing sequence");
  return {};
}

Result<Reading> read_press(const Signal& press) {
  // The press is what is sent once; a signal that only repeats is its repeat.
  const auto entries = timing_entries(press.intro.count() > 0 ? press.intro : press.repeat);
  const std::vector<std::uint32_t> d(entries.begin(), entries.end());
  struct Near {
    const Row* row;
    double share;
    std::string stopped;
  };
  std::vector<Near> closest;
  Attempt attempt;
  for (const Row& row : ac_rows()) {
    // The share starts below 0 so that the first attempt replaces it even when nothing matched.
    Near best{&row, -1.0, {}};
    // The "off" press first: it is an exact byte pattern in the normal layout's place.
    for (bool off : {true, false}) {
      if (off && row.off_state.empty()) continue;
      try_layout(row, off, d, attempt);
      // The first row that fits ends the search, so table order decides between layouts that both
      // accept a press.
      if (attempt.ok) {
        Reading reading;
        reading.state = attempt.state;
        reading.checksum_failure = check_failure(reading.state);
        reading.checksum_ok = reading.checksum_failure.empty();
        reading.settings = settings_of(reading.state);
        return reading;
      }
      const double share = static_cast<double>(attempt.matched) / static_cast<double>(attempt.expected);
      // On a tie the earlier attempt, the off press, keeps its reason.
      if (share > best.share) best = {&row, share, attempt.stopped};
    }
    closest.push_back(best);
  }
  // Stable, so rows with equal shares are named in table order.
  std::stable_sort(closest.begin(), closest.end(), [](const Near& a, const Near& b) { return a.share > b.share; });
  std::string message = "no air-conditioner layout matches; closest:";
  for (std::size_t i = 0; i < kClosestShown && i < closest.size(); ++i) {
    char share[16];
    std::snprintf(share, sizeof share, "%.0f%%", 100.0 * std::min(closest[i].share, 1.0));
    message += std::string(i ? ";" : "") + " " + std::string(closest[i].row->name) + " (" + share + ", " +
               closest[i].stopped + ")";
  }
  return fail(ErrorKind::NotFound, message);
}

std::string ac_line(const Reading& reading) {
  std::string line = "ac: " + std::string(reading.state.row->name);
  for (const Setting& setting : reading.settings) line += " " + setting.field + "=" + setting.value;
  if (!reading.checksum_ok) line += " (checksum mismatch: " + reading.checksum_failure + ")";
  return line;
}

std::string ac_list_line(const Row& row) {
  std::string line(row.name);
  for (const Field& field : row.fields) {
    line += ' ';
    line += field.name;
    line += '=';
    line += value_range(field);
  }
  return line;
}

std::vector<FieldInfo> field_infos(const Row& row) {
  // Decoding the defaults through settings_of gives the same text as an ac line. off stays false,
  // so a field without bits shows "on".
  State defaults;
  defaults.row = &row;
  defaults.length = row.length;
  std::copy(row.defaults, row.defaults + row.length, defaults.bytes);
  const Settings held = settings_of(defaults);
  std::vector<FieldInfo> infos;
  for (const Field& field : row.fields) {
    FieldInfo info;
    info.name = std::string(field.name);
    if (field.minutes) {
      info.kind = FieldKind::Time;
      info.max = kMinutesPerDay - field.minutes;
      info.step = field.minutes;
    } else if (field.values.empty()) {
      info.kind = FieldKind::Number;
      info.min = field.min;
      info.max = field.max;
      // A scale of 2 gives steps of 0.5, a scale of 1 whole numbers.
      info.step = 1.0 / field.scale;
    } else {
      for (const Value& v : field.values)
        if (std::find(info.values.begin(), info.values.end(), v.name) == info.values.end())
          info.values.emplace_back(v.name);
    }
    // A field that settings_of left out finds no entry here and keeps an empty default.
    for (const Setting& setting : held)
      if (setting.field == field.name) info.default_value = setting.value;
    infos.push_back(std::move(info));
  }
  return infos;
}

std::vector<std::string> field_values(const FieldInfo& field) {
  std::vector<std::string> values;
  switch (field.kind) {
    case FieldKind::Named:
      return field.values;
    case FieldKind::Number:
      for (int v = static_cast<int>(field.min); v <= static_cast<int>(field.max); ++v)
        values.push_back(std::to_string(v));
      return values;
    case FieldKind::Time:
      // With steps of 30 minutes this runs from 0 to 1410 and gives 48 times.
      for (int m = static_cast<int>(field.min); m <= static_cast<int>(field.max); m += static_cast<int>(field.step))
        values.push_back(clock_text(m));
      return values;
  }
  return values;
}

}  // namespace ac
