// The formats of home automation and of other tools, each on a fixture
// written from its public description: a file read, written and read again
// gives back every remote and button by name, and every mark and space
// within the format's own time quantum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/broadlink_code.h"
#include "formats/format_codec.h"
#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::source_path;

std::string fixture(const std::string& name) { return read_file(source_path("tests/data/formats/" + name)); }

struct Trip {
  const char* fixture;
  const char* codec;
  double quantum_us;  // 0: one period of the button's carrier
  const char* name;
};

void expect_within(const TimingSequence& a, const TimingSequence& b, double quantum_us, const std::string& what) {
  ASSERT_EQ(a.count, b.count) << what;
  for (std::uint32_t i = 0; i < a.count; ++i)
    EXPECT_LE(std::fabs(double(a.durations_us[i]) - double(b.durations_us[i])), quantum_us + 1) << what << " entry " << i;
}

void expect_same(const SignalFile& first, const SignalFile& again, const Trip& trip) {
  ASSERT_EQ(first.remotes.size(), again.remotes.size());
  for (std::size_t r = 0; r < first.remotes.size(); ++r) {
    const SignalRemote &a = first.remotes[r], &b = again.remotes[r];
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.buttons.size(), b.buttons.size()) << a.name;
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
      const Signal &x = a.buttons[i].signal, &y = b.buttons[i].signal;
      const std::string what = a.name + "/" + a.buttons[i].name;
      EXPECT_EQ(a.buttons[i].name, b.buttons[i].name);
      const double quantum = trip.quantum_us > 0 ? trip.quantum_us : 1e6 / x.carrier_hz;
      expect_within(x.intro, y.intro, quantum, what + " intro");
      expect_within(x.repeat, y.repeat, quantum, what + " repeat");
      EXPECT_NEAR(x.carrier_hz, y.carrier_hz, 0.01 * x.carrier_hz) << what;
    }
  }
}

class RoundTrip : public testing::TestWithParam<Trip> {};

TEST_P(RoundTrip, ReadWriteReadKeepsNamesStructureAndTimings) {
  const Trip& trip = GetParam();
  const std::string text = fixture(trip.fixture);
  const FormatCodec* codec = sniff_codec(text);
  ASSERT_NE(codec, nullptr) << trip.fixture;
  ASSERT_STREQ(codec->name, trip.codec);
  SignalFile first, again;
  std::string error;
  ASSERT_TRUE(codec->read(text, first, error)) << error;
  ASSERT_FALSE(first.remotes.empty());
  for (const SignalRemote& remote : first.remotes) {
    EXPECT_GE(remote.buttons.size(), 2u) << remote.name;
    EXPECT_TRUE(remote.notes.empty()) << remote.notes.front();
  }
  std::string written;
  SignalFile rebuilt;
  for (const SignalRemote& remote : first.remotes) {
    ASSERT_TRUE(codec->write(remote, written, error)) << error;
    ASSERT_EQ(sniff_codec(written), codec) << written.substr(0, 200);
    SignalFile one;
    ASSERT_TRUE(codec->read(written, one, error)) << error << "\n" << written.substr(0, 400);
    ASSERT_EQ(one.remotes.size(), 1u);
    rebuilt.remotes.push_back(one.remotes.front());
  }
  expect_same(first, rebuilt, trip);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(Trip{"broadlink_tv.txt", "broadlink", kBroadlinkTickUs, "broadlink"}),
                         [](const testing::TestParamInfo<Trip>& param) { return std::string(param.param.name); });

TEST(Broadlink, CodesReadAsTheirTicksSayAndWriteBackTheSame) {
  // 0x26, no repeat, 10 bytes: 273 ticks as a long duration, 136, 17, 17, 17
  // and 0x0d05 ticks of gap; zeros up to a whole block of 16 bytes.
  const std::string hex = "26000a0000011188111111000d050000";
  Signal signal;
  ASSERT_TRUE(broadlink_decode(hex, signal).ok());
  const std::vector<unsigned> want{unsigned(std::lround(273 * kBroadlinkTickUs)), unsigned(std::lround(136 * kBroadlinkTickUs)),
                                   unsigned(std::lround(17 * kBroadlinkTickUs)), unsigned(std::lround(17 * kBroadlinkTickUs))};
  ASSERT_GE(signal.intro.count, 4u);
  EXPECT_EQ(std::vector<unsigned>(signal.intro.durations_us, signal.intro.durations_us + 4), want);
  const Result<std::string> back = broadlink_encode(signal, BroadlinkText::Hex);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, hex);
  Signal again;
  ASSERT_TRUE(broadlink_decode(*broadlink_encode(signal), again).ok());  // base64
  EXPECT_TRUE(timing_equal(again.intro, signal.intro));
}

TEST(Broadlink, WhatIsNoInfraredPacketIsToldPlainly) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"b2000900000111881111000d05000000", "a radio code, not an infrared one"},
      {"2600200000011188", "cut short: 4 of 32 bytes of timings"},
      {"JgA", "shorter than a Broadlink packet's header"},
      {"not a code!", "neither base64 nor hexadecimal"},
      {"27000400", "not a Broadlink infrared packet (it does not begin with 26)"},
  };
  for (const auto& c : cases) {
    Signal signal;
    const Status status = broadlink_decode(c.code, signal);
    EXPECT_FALSE(status.ok()) << c.code;
    EXPECT_EQ(status.message(), c.message) << c.code;
  }
}

}  // namespace
