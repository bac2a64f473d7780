// Air conditioners as data: one row per remote family, saying how a press is
// timed, where each setting sits in the state bytes and how they are checked.
// The engine (ac_engine.h) reads and makes presses from these rows alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ac {

inline constexpr int kMaxStateBytes = 64;
inline constexpr int kMaxParts = 4;

enum class BitOrder : std::uint8_t { LsbFirst, MsbFirst };

// How one press is laid out in time, all durations in microseconds. A press
// is: the intro (once), then for each copy the parts, each part its lead, its
// bits (a mark, then a short or long space) and a closing mark, with a gap
// after it. Zero ends each of the short lists.
struct Frame {
  std::uint32_t carrier_hz = 38000;
  std::array<std::uint32_t, 12> intro{};  // marks and spaces before the first part, mark first
  std::array<std::uint32_t, 4> lead{};    // before every part, mark first
  std::uint32_t bit_mark = 0, one_space = 0, zero_space = 0;
  std::array<std::uint16_t, kMaxParts> part_bits{};  // the bits of each part, in order
  std::uint32_t part_gap = 0;                        // space after every part but the last of a copy
  BitOrder order = BitOrder::LsbFirst;
  // Some remotes break each part after split_bytes with a few fixed bits, a
  // mark and a long space; 0 when they do not.
  std::uint8_t split_bytes = 0, split_bit_count = 0, split_bits = 0;
  std::uint32_t split_gap = 0;
  std::uint8_t copies = 1;     // the whole press is sent this many times
  std::uint32_t copy_gap = 0;  // space after every copy but the last
  std::uint32_t end_gap = 0;   // space after the last part of the last copy
};

// Bits that a value sends whatever else is set: Daikin's dry mode sends 0xC0
// where the temperature goes, Coolix's fan mode the dry mode's code with 0xE
// as its temperature. mask 0: none.
struct Fixed {
  std::uint8_t byte = 0, mask = 0, code = 0;
};

// One named value of a field and its code in the field's bits. A value that
// fixes other bits is read where those bits hold its codes (before a value
// of the same code that fixes none), and the fields those bits belong to are
// not read while it is set.
struct Value {
  std::string_view name;
  std::uint8_t code;
  std::array<Fixed, 2> fixes{};
};

// A setting in the state bytes: the bits of mask in byte, read as one number
// (the bits of a mask with holes close up, lowest first), and where mask2 is
// not 0 the number's higher bits in mask2 of byte2. A field either has named
// values, or is a number from min to max whose code is value * scale + bias
// (temperatures; scale 2 holds half degrees), or, where minutes is not 0, a
// time of day ("07:30", a timer's) whose code counts minutes. A field of
// mask 0 is the power of a remote whose "off" is a press of its own
// (Row::off_state).
struct Field {
  std::string_view name;
  std::uint8_t byte;
  std::uint8_t mask;
  std::span<const Value> values{};
  int min = 0, max = 0, scale = 1, bias = 0;
  std::uint8_t byte2 = 0, mask2 = 0;
  std::uint8_t minutes = 0;
};

enum class Check : std::uint8_t {
  None,
  Sum,           // init + the bytes of [first, last], mod 256
  NegatedSum,    // init - the bytes of [first, last], mod 256
  Xor,           // init ^ the bytes of [first, last]
  NibbleSum,     // init + chosen nibbles of [first, last] and of [first2, last2], mod 16
  InvertedCopy,  // in [first, last] every odd byte (counting from first) is the one before, inverted
  OneBits,       // the number of one bits in [first, last], inverted
  Crc8,          // CRC-8 of [first, last] with poly, from init, MSB first
};

enum Nibbles : std::uint8_t { kLowNibbles = 1, kHighNibbles = 2, kBothNibbles = 3 };

// A check value and where it goes: its low bits into mask of byte, and where
// mask2 is not 0 its high bits into mask2 of byte2. Its own bits are left out
// of the bytes it covers.
struct Checksum {
  Check kind = Check::None;
  std::uint8_t first = 0, last = 0;
  std::uint8_t byte = 0, mask = 0xFF;
  std::uint8_t init = 0;
  std::uint8_t nibbles = 0;                          // NibbleSum, over [first, last]
  std::uint8_t first2 = 0, last2 = 0, nibbles2 = 0;  // NibbleSum's second range (nibbles2 0: none)
  std::uint8_t byte2 = 0, mask2 = 0;
  std::uint8_t poly = 0;  // Crc8
};

// Bytes that must hold their default for a press to be of the row.
struct Span {
  std::uint8_t first = 0, count = 0;
};

// Bytes that repeat others (Kelvinator's second half starts as its first).
struct Mirror {
  std::uint8_t from = 0, to = 0, count = 0;
};

struct Row {
  std::string_view name;
  Frame frame;
  std::uint8_t length = 0;  // state bytes
  std::uint8_t defaults[kMaxStateBytes]{};
  std::span<const Field> fields{};  // power, mode, temp and fan first where the remote has them
  std::array<Checksum, 4> checks{};
  std::array<Span, 4> signature{};
  std::span<const std::uint8_t> off_state{};  // the whole "off" press where it is one of its own
  Mirror mirror{};
};

std::span<const Row> ac_rows();

}  // namespace ac
