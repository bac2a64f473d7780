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
    // The bytes come back whenever the press is read as the row it was made for.
    if (reading && reading->state.row == &row && !reading->state.off)
      FUZZ_CHECK(std::memcmp(reading->state.bytes, state.bytes, row.length) == 0);
    read_and_again(press);
    return 0;
  }
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    const std::uint32_t us = (data[i] | (std::uint32_t{data[i + 1]} << 8)) * kUnitUs;
    if (!timing_append(press.intro, press.intro.count % 2 == 0, us)) break;
  }
  read_and_again(press);
  return 0;
}
