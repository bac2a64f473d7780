#include "signal/press.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PressCase {
  const char* what;
  std::vector<std::uint32_t> durations_us;
  std::vector<Press> presses;
};

// A frame of three marks lasting 3 ms, ended by the given pause.
std::vector<std::uint32_t> frame(std::uint32_t pause_us) { return {600, 600, 600, 600, 600, pause_us}; }

std::vector<std::uint32_t> joined(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Press, SilencesFarLongerThanEveryInnerPausePartPresses) {
  const PressCase cases[] = {
      {"one part, silence after", frame(200000), {{0, 5, false}}},
      {"parts 20 and 35 ms apart are one press", joined({frame(20000), frame(35000), frame(300000)}),
       {{0, 17, false}}},
      {"frames 40 ms apart, held: gaps of 96 ms stay inside (3 x 40 ms)",
       joined({frame(40000), frame(96000), frame(96000), frame(500000)}), {{0, 23, false}}},
      {"two presses 200 ms apart", joined({frame(20000), frame(200000), frame(20000), frame(200000)}),
       {{0, 11, false}, {12, 23, false}}},
      {"a silence of 59 ms parts nothing", joined({frame(59000), frame(300000)}), {{0, 11, false}}},
      {"the capture ends inside the press", joined({frame(20000), {600, 600, 600}}), {{0, 9, true}}},
      {"the capture ends on the last mark", {600, 600, 600}, {{0, 3, true}}},
      {"the dark at the end is too short a silence", joined({frame(10000), frame(20000)}), {{0, 11, true}}},
  };
  for (const PressCase& c : cases) {
    Press presses[4];
    const PressParting parting = part_presses(c.durations_us, presses);
    ASSERT_EQ(parting.count, c.presses.size()) << c.what;
    for (std::size_t p = 0; p < c.presses.size(); ++p) {
      EXPECT_EQ(presses[p].first, c.presses[p].first) << c.what << ", press " << p;
      EXPECT_EQ(presses[p].end, c.presses[p].end) << c.what << ", press " << p;
      EXPECT_EQ(presses[p].cut_off, c.presses[p].cut_off) << c.what << ", press " << p;
    }
  }
}

TEST(Press, PressesBeyondTheRoomAreSaidToBeMore) {
  const auto three = joined({frame(100000), frame(100000), frame(100000)});
  Press presses[2];
  const PressParting parting = part_presses(three, presses);
  EXPECT_EQ(parting.count, 2u);
  EXPECT_TRUE(parting.more);
  EXPECT_EQ(part_presses(std::vector<std::uint32_t>{}, presses).count, 0u);
}

}  // namespace
