// The generic answer for marks and spaces that no protocol of the table
// explains: the class, lead, trailer and bytes of frames of known layout, and
// random frames sent back by their own IRP text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "irp/generic_decode.h"
#include "irp/protocol_engine.h"
#include "protocol_samples.h"

namespace {

std::vector<std::uint32_t> sent(const char* protocol, std::vector<ProtocolParameter> given) {
  ProtocolParameters parameters{};
  for (const ProtocolParameter& p : given) parameters.items[parameters.count++] = p;
  static Signal signal;
  const Status encoded = encode_protocol(protocol, parameters, signal);
  EXPECT_TRUE(encoded) << encoded.message();
  return irp_test::joined_timings(signal);
}

std::string generic_line(const std::vector<std::uint32_t>& timings, double carrier_hz) {
  GenericDecoding decoding;
  EXPECT_TRUE(analyse_generic(timings, carrier_hz, decoding));
  return format_generic(decoding);
}

// The text sends the timings back, each within max(10 %, 50 us); false with what differs in why.
bool renders_back(const std::string& irp, const std::vector<std::uint32_t>& timings, std::string& why) {
  static Signal rendered;
  if (const Status encoded = encode_irp(irp, ProtocolParameters{}, rendered); !encoded) {
    why = encoded.message();
    return false;
  }
  const std::vector<std::uint32_t> got = irp_test::joined_timings(rendered);
  if (got.size() != timings.size() && !(got.size() + 1 == timings.size() && timings.size() % 2 == 0)) {
    why = std::to_string(got.size()) + " entries for " + std::to_string(timings.size());
    return false;
  }
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::fabs(double(got[i]) - timings[i]) > std::max(0.10 * timings[i], 50.0)) {
      why = "entry " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " + std::to_string(timings[i]);
      return false;
    }
  return true;
}

struct LayoutCase {
  const char* protocol;
  std::vector<ProtocolParameter> parameters;
  const char* line_starts;  // up to "; IRP"
};

TEST(GenericDecode, FramesOfKnownLayoutAreClassifiedWithTheirBytesInBothOrders) {
  const LayoutCase cases[] = {
      {"NEC2", {{"D", 4}, {"F", 8}},
       "pulse distance, lead +9024 -4512, trailer +564, 32 bits, lsb 04 FB 08 F7, msb 20 DF 10 EF; IRP "},
      {"Sony12", {{"D", 1}, {"F", 21}}, "pulse width, lead +2400 -600, 12 bits, lsb 95 00, msb A9 00; IRP "},
      {"RC5", {{"D", 5}, {"F", 20}}, "bi-phase, 14 bits, lsb A3 0A, msb C5 50; IRP "},
      {"Sharp{1}", {{"D", 1}, {"F", 2}}, "pulse distance, trailer +264, 15 bits, lsb 41 20, msb 82 04; IRP "},
      // Two parts in one press, the pause between them kept.
      {"Keeprite", {{"A", 1}, {"B", 2}, {"C", 3}, {"E", 4}, {"G", 5}, {"H", 1}},
       "pulse distance, lead +9120 -4560, trailer +570, 35 bits, lsb 01 32 40 50 02, msb 80 4C 02 0A 40; "
       "pulse distance, trailer +570, 32 bits, lsb 05 41 00 10, msb A0 82 00 08; IRP "},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.protocol);
    const std::vector<std::uint32_t> timings = sent(c.protocol, c.parameters);
    const std::string line = generic_line(timings, 38000);
    EXPECT_EQ(line.substr(0, std::string(c.line_starts).size()), c.line_starts) << line;
    std::string why;
    EXPECT_TRUE(renders_back(line.substr(line.find("; IRP ") + 6), timings, why)) << line << ": " << why;
  }
}

// Buttons of one layout, such as an air conditioner's at two temperatures,
// differ in the bits that carry what changed.
TEST(GenericDecode, ButtonsOfOneLayoutDifferInTheBitsThatChanged) {
  const std::vector<std::uint32_t> cool = sent("Keeprite", {{"A", 1}, {"B", 2}, {"C", 3}, {"E", 4}, {"G", 5}, {"H", 1}});
  const std::vector<std::uint32_t> warm = sent("Keeprite", {{"A", 1}, {"B", 2}, {"C", 3}, {"E", 4}, {"G", 6}, {"H", 1}});
  GenericDecoding a, b;
  ASSERT_TRUE(analyse_generic(cool, 38100, a));
  ASSERT_TRUE(analyse_generic(warm, 38100, b));
  EXPECT_EQ(generic_layout(a), "pulse distance 35 + pulse distance 32 bits");
  EXPECT_EQ(generic_layout(a), generic_layout(b));
  // G is the first four bits of the second part (5 and 6 differ in bits 0 and 1); the checksum does not cover it.
  EXPECT_EQ(differing_bits({&a, &b}), "part 2 bits 0-1");
  EXPECT_EQ(differing_bits({&a, &a}), "");
}

TEST(GenericDecode, TheBriefFormNamesTheFirstPartAndAtMostEightBytes) {
  GenericDecoding nec, aircon, keeprite;
  ASSERT_TRUE(analyse_generic(sent("NEC2", {{"D", 4}, {"F", 8}}), 38400, nec));
  EXPECT_EQ(format_generic_briefly(nec), "pulse distance, 32 bits, lsb 04 FB 08 F7");
  ASSERT_TRUE(analyse_generic(sent("Fujitsu-128", {{"A0", 1}, {"A1", 2}, {"A2", 3}, {"A3", 4}, {"A4", 5}, {"A5", 6},
                                                   {"A6", 7}, {"A7", 8}, {"A8", 9}, {"A9", 10}, {"A10", 11},
                                                   {"A11", 12}, {"A12", 13}, {"A13", 14}, {"A14", 15}, {"A15", 16}}),
                              38400, aircon));
  EXPECT_EQ(format_generic_briefly(aircon), "pulse distance, 128 bits, lsb 01 02 03 04 05 06 07 08 ...");
  ASSERT_TRUE(analyse_generic(sent("Keeprite", {{"A", 1}, {"B", 2}, {"C", 3}, {"E", 4}, {"G", 5}, {"H", 1}}), 38100,
                              keeprite));
  EXPECT_EQ(format_generic_briefly(keeprite), "pulse distance, 35 bits, lsb 01 32 40 50 02 + 1 part");
}

TEST(GenericDecode, ABitDumpPacksTheFirstBitLowOrHigh) {
  const std::vector<std::uint8_t> bits = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(bit_bytes(bits, false), "01 03");
  EXPECT_EQ(bit_bytes(bits, true), "80 C0");
  EXPECT_EQ(bit_bytes({}, true), "");
}

// Presses of one to three frames of random marks and spaces, as the test of
// unknown frames draws them: no row takes them, and the generic IRP text of
// every one sends it back; and frames of random bits sent by pulse distance,
// some of which a row without a lead (such as Mitsubishi) takes for its own,
// told by their class.
TEST(GenericDecode, RandomFramesAreNoRowAndTheirIrpSendsThemBack) {
  constexpr int kPresses = 3000;
  std::mt19937_64 random(29);
  int decoded = 0;
  int classified = 0;
  for (int press = 0; press < kPresses; ++press) {
    std::vector<std::uint32_t> timings;
    const int frames = std::uniform_int_distribution<int>(1, 3)(random);
    const bool from_units = press % 2 == 1;
    const double unit = std::uniform_real_distribution<double>(150, 1200)(random);
    const bool pulse_distance = press % 4 == 1;
    for (int frame = 0; frame < frames; ++frame) {
      const int marks = std::uniform_int_distribution<int>(1, 60)(random);
      for (int i = 0; i < 2 * marks - 1; ++i) {
        double us = std::exp(std::uniform_real_distribution<double>(std::log(100.0), std::log(10000.0))(random));
        if (from_units) us = unit * std::uniform_int_distribution<int>(1, 8)(random);
        if (pulse_distance) us = unit * (i % 2 == 0 ? 1 : std::uniform_int_distribution<int>(0, 1)(random) * 2 + 1);
        timings.push_back(static_cast<std::uint32_t>(us));
      }
      timings.push_back(std::uniform_int_distribution<std::uint32_t>(20000, 120000)(random));
    }
    ProtocolDecoding decoding;
    if (!pulse_distance && decode_timings(timings, 38000, decoding)) ++decoded;
    GenericDecoding generic;
    ASSERT_TRUE(analyse_generic(timings, 38000, generic));
    for (const GenericPart& part : generic.parts) classified += part.modulation != Modulation::Irregular;
    std::string why;
    ASSERT_TRUE(renders_back(generic.irp, timings, why)) << generic.irp << ": " << why;
  }
  EXPECT_LE(decoded, kPresses * 3 / 4 / 1000);
  EXPECT_GT(classified, kPresses / 8) << "the pulse-distance presses are told as such";
}

}  // namespace
