// Reading any press against the air-conditioner table. The first byte picks
// the form of the rest: with its top bit set, state bytes for the row it
// names, made into that row's press; else durations, two bytes each in units
// of 8 us. Either way the reader answers without fault, and what it reads it
// reads again the same from the press it makes of it.
#include <algorithm>
#include <cstring>

#include "ac/ac_engine.h"
#include "fuzz_support.h"
#include "signal/signal.h"

namespace {

constexpr std::uint32_t kUnitUs = 8;

// A part of a length that is not whole bytes (LG's 28 bits) leaves bits of
// its last byte unsent.
bool same_bits_sent(const ac::Row& row, const ac::State& a, const ac::State& b) {
  int bits = 0;
  for (auto part : row.frame.part_bits) bits += part;
  const int whole = bits / 8, rest = bits % 8;
  if (std::memcmp(a.bytes, b.bytes, static_cast<std::size_t>(whole)) != 0) return false;
  if (rest == 0) return true;
  const int low = (1 << rest) - 1;
  const int mask = row.frame.order == ac::BitOrder::LsbFirst ? low : low << (8 - rest);
  return ((a.bytes[whole] ^ b.bytes[whole]) & mask) == 0;
}

void read_and_again(const Signal& press) {
  auto reading = ac::read_press(press);
  if (!reading) {
    FUZZ_CHECK(reading.error().kind == ErrorKind::NotFound && !reading.message().empty());
    return;
  }
  static Signal again;
  FUZZ_CHECK(ac::render(reading->state, again).ok());
  auto second = ac::read_press(again);
  FUZZ_CHECK(second.ok());
  FUZZ_CHECK(second->state.row == reading->state.row);
  FUZZ_CHECK(ac::ac_line(*second) == ac::ac_line(*reading));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Signal press;
  signal_clear(press);
  const auto rows = ac::ac_rows();
  if (data[0] & 0x80) {
    const ac::Row& row = rows[(data[0] & 0x7F) % rows.size()];
    ac::State state;
    state.row = &row;
    state.length = row.length;
    std::copy(data + 1, data + 1 + std::min<std::size_t>(size - 1, row.length), state.bytes);
    FUZZ_CHECK(ac::render(state, press).ok());
    auto reading = ac::read_press(press);
    // The bits sent come back whenever the press is read as the row it was made for.
    if (reading && reading->state.row == &row && !reading->state.off)
      FUZZ_CHECK(same_bits_sent(row, reading->state, state));
    read_and_again(press);
    return 0;
  }
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    const std::uint32_t us = (data[i] | (std::uint32_t{data[i + 1]} << 8)) * kUnitUs;
    if (!timing_append(press.intro, press.intro.count() % 2 == 0, us)) break;
  }
  read_and_again(press);
  return 0;
}
