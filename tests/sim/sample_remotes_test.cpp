#include "sim/sample_remotes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Independent decoders of the three protocols, reading the frames back to
// the address and command they were made from.
bool near(std::uint32_t us, std::uint32_t expected) { return us + 50 >= expected && us <= expected + 50; }

bool decode_nec(const TimingSequence& frame, std::uint32_t& address, std::uint32_t& command) {
  if (frame.count() != 67 || !near(frame.durations_us[0], 9000) || !near(frame.durations_us[1], 4500)) return false;
  std::uint32_t word = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (!near(frame.durations_us[2 + 2 * bit], 560)) return false;
    const std::uint32_t space = frame.durations_us[3 + 2 * bit];
    if (near(space, 1680)) {
      word |= 1u << bit;
    } else if (!near(space, 560)) {
      return false;
    }
  }
  address = word & 0xFF;
  command = (word >> 16) & 0xFF;
  return ((word >> 8) & 0xFF) == (~address & 0xFF) && (word >> 24) == (~command & 0xFF);
}

// Manchester halves from the timings (the first, dark half of the first start bit is implied).
bool decode_rc5(const TimingSequence& frame, std::uint32_t& address, std::uint32_t& command) {
  bool halves[28];
  int count = 1;
  halves[0] = false;
  for (std::uint32_t i = 0; i < frame.count(); ++i) {
    const std::uint32_t us = frame.durations_us[i];
    const int units = near(us, 889) ? 1 : (near(us, 1778) ? 2 : 0);
    if (units == 0 || count + units > 28) return false;
    for (int u = 0; u < units; ++u) halves[count++] = timing_is_mark(i);
  }
  while (count < 28) halves[count++] = false;  // a trailing dark half
  std::uint32_t word = 0;
  for (int bit = 0; bit < 14; ++bit) {
    if (halves[2 * bit] == halves[2 * bit + 1]) return false;
    word = word << 1 | (halves[2 * bit + 1] ? 1u : 0u);
  }
  address = (word >> 6) & 0x1F;
  command = word & 0x3F;
  return (word >> 12) == 3;
}

bool decode_sony(const TimingSequence& frame, std::uint32_t& address, std::uint32_t& command) {
  if (frame.count() != 25 || !near(frame.durations_us[0], 2400)) return false;
  std::uint32_t word = 0;
  for (int bit = 0; bit < 12; ++bit) {
    if (!near(frame.durations_us[1 + 2 * bit], 600)) return false;
    const std::uint32_t mark = frame.durations_us[2 + 2 * bit];
    if (near(mark, 1200)) {
      word |= 1u << bit;
    } else if (!near(mark, 600)) {
      return false;
    }
  }
  command = word & 0x7F;
  address = word >> 7;
  return true;
}

TEST(SampleRemotes, EachFrameDecodesToItsAddressAndCommand) {
  std::set<std::string> names;
  std::set<std::string> protocols;
  for (int index = 0; index < sample_button_count(); ++index) {
    const SampleButton& button = sample_button(index);
    SCOPED_TRACE(button.name);
    names.insert(button.name);
    protocols.insert(button.protocol);
    std::uint32_t address = 0;
    std::uint32_t command = 0;
    const std::string protocol = button.protocol;
    bool decoded = false;
    if (protocol == "NEC") decoded = decode_nec(button.frame, address, command);
    if (protocol == "RC-5") decoded = decode_rc5(button.frame, address, command);
    if (protocol == "SIRC-12") decoded = decode_sony(button.frame, address, command);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(address, button.address);
    EXPECT_EQ(command, button.command);
    EXPECT_TRUE(timing_is_mark(button.frame.count() - 1));  // frames end with a mark
    EXPECT_LT(timing_total_us(button.frame), button.frame_period_us);
    EXPECT_EQ(find_sample_button(button.name), &button);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(sample_button_count()));
  EXPECT_EQ(protocols, (std::set<std::string>{"NEC", "RC-5", "SIRC-12"}));
  EXPECT_EQ(find_sample_button("nec-no-such-button"), nullptr);
  EXPECT_EQ(find_sample_button(nullptr), nullptr);
  EXPECT_EQ(&sample_button(-1), &sample_button(0));
  EXPECT_EQ(&sample_button(sample_button_count()), &sample_button(0));
}

TEST(SampleRemotes, ProtocolParameters) {
  const struct {
    const char* name;
    double carrier_hz;
    std::uint32_t period_us;
    std::uint32_t unit_us;
    std::uint32_t repeat_count;
  } cases[] = {
      {"nec-power", 38000, 108000, 560, 3},
      {"rc5-volume-up", 36000, 113778, 889, 0},
      {"sony-mute", 40000, 45000, 600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleButton* button = find_sample_button(c.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->carrier_hz, c.carrier_hz);
    EXPECT_EQ(button->frame_period_us, c.period_us);
    EXPECT_EQ(button->unit_us, c.unit_us);
    EXPECT_DOUBLE_EQ(button->bit_rate_hz, 1e6 / c.unit_us);
    EXPECT_EQ(button->repeat.count(), c.repeat_count);
  }
  const SampleButton& nec = *find_sample_button("nec-power");
  EXPECT_EQ(nec.repeat.durations_us[0], 9000u);
  EXPECT_EQ(nec.repeat.durations_us[1], 2250u);
  EXPECT_EQ(nec.repeat.durations_us[2], 560u);
}

}  // namespace
