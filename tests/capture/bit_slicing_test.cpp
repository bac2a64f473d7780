#include "capture/bit_slicing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture_fixtures.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "support/test_env.h"

using capture_test::lay_runs;
using vantrel_test::file_exists;
using vantrel_test::read_file;

namespace {

void set_bitstream(const std::string& bits) {
  std::memset(Bitstream, 0, sizeof Bitstream);
  std::memcpy(Bitstream, bits.data(), bits.size());
}

std::vector<std::string> packets() {
  std::vector<std::string> result;
  for (int i = 0; i < packet_count; ++i) result.emplace_back(PacketSet[i]);
  return result;
}

}  // namespace

TEST(SliceBits, ARunGivesItsRoundedNumberOfBitTimes) {
  struct Case {
    std::uint8_t level;
    std::uint32_t length;
    std::string bits;
  } cases[] = {
      {kLight, 20, "11"},  // run value 19: (5 + 19) / 10 = 2
      {kLight, 15, "1"},
      {kLight, 16, "11"},
      {kDark, 4, ""},  // (5 + 3) / 10 = 0: no trace
      {kDark, 25, "00"},  // (5 + 24) / 10 = 2
  };
  for (const Case& c : cases) {
    // A run of 100 samples of the other level first (10 bit times), and the
    // other level again after it, so that the run ends at an edge.
    const std::uint8_t other = c.level == kLight ? kDark : kLight;
    lay_runs(other, {100, c.length});
    slice_bits(10);
    const std::string lead(10, c.level == kLight ? '0' : '1');
    EXPECT_EQ(std::string(Bitstream), lead + c.bits) << c.length;
  }
}

TEST(SliceBits, TheOpenRunAtTheEndYieldsNothingAndTheDumpHoldsTheText) {
  lay_runs(kDark, {30, 20});  // then dark to the end
  slice_bits(10);
  EXPECT_STREQ(Bitstream, "00011");
  EXPECT_EQ(read_file("ir_data.bitstream.txt"), "00011");
}

TEST(SliceBits, StopsAtTheCapacityOfTheBitstream) {
  lay_runs(kLight, std::vector<std::uint32_t>(kSampleCapacity / 2, 2));  // one bit per run at 1 sample
  slice_bits(1);
  EXPECT_EQ(std::strlen(Bitstream), kBitstreamSize - 1);
  EXPECT_EQ(Bitstream[kBitstreamSize - 1], '\0');
  EXPECT_EQ(std::strncmp(Bitstream, "1010", 4), 0);
  EXPECT_EQ(read_file("ir_data.bitstream.txt").size(), kBitstreamSize - 1);
}

TEST(SliceBits, APeriodBelowOneSampleGivesAnEmptyBitstream) {
  lay_runs(kDark, {30, 20, 10});
  for (std::int32_t period : {0, -5}) {
    set_bitstream("111");
    slice_bits(period);
    EXPECT_STREQ(Bitstream, "") << period;
    EXPECT_EQ(read_file("ir_data.bitstream.txt"), "") << period;
  }
}

TEST(SplitPackets, CutsAtPausesOfPauseMinZeros) {
  struct Case {
    int pause_min;
    std::string bits;
    std::vector<std::string> packets;
  } cases[] = {
      // The lead is dropped, the "1" at 10 follows one "0" only, the closing 1101 is never stored.
      {3, "1010000110100001101", {"11010000"}},
      {3, "101000011010000110100001", {"11010000", "11010000"}},
      // Position 0 is never counted as a zero.
      {1, "0101101", {"110"}},
      {1, "01", {}},
      // PauseMin 0 or less: every "1" after a "0" starts a packet.
      {0, "0101011", {"10", "10"}},
      {-4, "0101011", {"10", "10"}},
      {14, std::string(20, '0') + "1" + std::string(13, '0') + "1" + std::string(14, '0') + "1",
       {"1" + std::string(13, '0') + "1" + std::string(14, '0')}},
  };
  for (const Case& c : cases) {
    settings.PauseMin = c.pause_min;
    set_bitstream(c.bits);
    split_packets(settings.PauseMin);
    EXPECT_EQ(packets(), c.packets) << c.bits << " at " << c.pause_min;
    EXPECT_EQ(read_file("z_111b"), c.bits);
  }
}

TEST(SplitPackets, ABitstreamShorterThanTwoGivesNoPacketsAndNoDump) {
  for (const char* bits : {"", "1"}) {
    std::remove("z_111b");
    settings.PauseMin = 0;
    packet_count = 7;
    set_bitstream(bits);
    split_packets(settings.PauseMin);
    EXPECT_EQ(packet_count, 0) << bits;
    EXPECT_FALSE(file_exists("z_111b")) << bits;
  }
}

TEST(SplitPackets, KeepsWithinTheSlotsAndTheirLength) {
  settings.PauseMin = 1;
  std::string many;
  for (int i = 0; i < 600; ++i) many += "10";
  set_bitstream(many);
  split_packets(settings.PauseMin);
  EXPECT_EQ(packet_count, kPacketCapacity);
  EXPECT_STREQ(PacketSet[kPacketCapacity - 1], "10");

  set_bitstream("00" + std::string(600, '1') + "01");
  split_packets(settings.PauseMin);
  ASSERT_EQ(packet_count, 1);
  EXPECT_EQ(std::string(PacketSet[0]), std::string(kPacketSize - 1, '1'));
  EXPECT_STREQ(PacketSet[1], "10");  // slots beyond the count keep what they held
}
