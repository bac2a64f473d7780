#include "signal/receiver_skew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "signal/compare.h"

namespace {

// Frames of bits as sent, then as a receiver that holds its marks on by
// skew_us delivers them.
std::vector<std::uint32_t> frame(std::uint32_t lead_mark, std::uint32_t lead_space, std::uint32_t mark,
                                 std::uint32_t zero, std::uint32_t one, double skew_us) {
  std::vector<std::uint32_t> out{lead_mark, lead_space};
  for (int bit = 0; bit < 32; ++bit) {
    out.push_back(mark);
    out.push_back(bit % 3 == 0 ? one : zero);
  }
  out.push_back(mark);
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = static_cast<std::uint32_t>(static_cast<double>(out[k]) + (k % 2 == 0 ? skew_us : -skew_us));
  return out;
}

TEST(ReceiverSkew, TheReceiversSkewIsToldFromARemoteWhoseMarksAndShortSpacesAreAlike) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> durations;
    bool the_receivers;
    double skew_us;  // when told
    double within_us = 1;
  };
  const Case cases[] = {
      {"pulse distance, skewed by 80 us", frame(9000, 4500, 560, 560, 1690, 80), true, 80},
      {"pulse distance as sent", frame(9000, 4500, 560, 560, 1690, 0), false, 0},
      // Marks longer than the short spaces by the remote's own design: half
      // their difference is no skew, as the long spaces then fall between units.
      {"spaces shorter than the mark", frame(5000, 2500, 625, 375, 1625, 0), false, 0},
      {"spaces shorter than the mark, 663 / 497 / 1503", frame(3315, 3006, 663, 497, 1503, 0), false, 0},
      // Spaces of two units and more: no space is alike the marks.
      {"spaces of 2 and 4 units, skewed by 90 us", frame(4000, 4000, 500, 1000, 2000, 90), true, 90, 5},
      // Spaces of no whole units fit other skews about as well: enough of
      // it is told to take the marks back within what a receiver forgives.
      {"spaces of 4.25 and 7 units, skewed by 80 us", frame(400, 6000, 400, 1700, 2800, 80), true, 80, 40},
      {"spaces of 4.25 and 7 units as sent", frame(400, 6000, 400, 1700, 2800, 0), false, 0},
  };
  std::uint32_t scratch[256];
  for (const Case& c : cases) {
    const ReceiverSkew skew = estimate_receiver_skew(c.durations, scratch);
    EXPECT_EQ(skew.the_receivers, c.the_receivers) << c.what;
    if (c.the_receivers) {
      EXPECT_NEAR(skew.skew, c.skew_us, c.within_us) << c.what;
    }
  }
}

TEST(ReceiverSkew, ThePressIsComparedAsSentWithTheSkewTakenOff) {
  const std::vector<std::uint32_t> sent = frame(3500, 1600, 400, 400, 1200, 0);
  const std::vector<std::uint32_t> received = frame(3500, 1600, 400, 400, 1200, 120);
  // 120 us is within what a receiver forgives of a 1200 us space, not of a 400 us one.
  EXPECT_FALSE(compare_with_press(received, sent, true, kReceiverTolerance).within);
  EXPECT_TRUE(compare_with_press(received, sent, true, kReceiverTolerance, {0, 0}, {120}).within);
  // Taken off a press of the remote's own timing, it makes a right code wrong.
  EXPECT_FALSE(compare_with_press(sent, sent, true, kReceiverTolerance, {0, 0}, {150}).within);
}

TEST(ReceiverSkew, EachEntryHasTheSkewOfItsPartOfThePressWhileTheReceiverSettles) {
  // 80 us, and 40 us more at the start, dying away over the first 40 entries.
  std::vector<std::uint32_t> received = frame(9000, 4500, 560, 560, 1690, 0);
  const auto extra = [](std::size_t k) { return k < 40 ? 40.0 * (1.0 - static_cast<double>(k) / 40) : 0.0; };
  for (std::size_t k = 0; k < received.size(); ++k) {
    const double skew = 80 + extra(k);
    received[k] = static_cast<std::uint32_t>(static_cast<double>(received[k]) + (k % 2 == 0 ? skew : -skew));
  }
  std::uint32_t scratch[256];
  const ReceiverSkew told = estimate_receiver_skew(received, scratch);
  ASSERT_TRUE(told.the_receivers);
  std::vector<float> at(received.size());
  skew_at_entries(received, told, at);
  for (const std::size_t k : {std::size_t{4}, std::size_t{5}, std::size_t{20}, std::size_t{50}, received.size() - 1})
    EXPECT_NEAR(at[k], 80 + extra(k & ~std::size_t{1}), 10) << "entry " << k;
  // None told: none taken off.
  std::vector<std::uint32_t> sent = frame(9000, 4500, 560, 560, 1690, 0);
  skew_at_entries(sent, estimate_receiver_skew(sent, scratch), at);
  EXPECT_EQ(*std::max_element(at.begin(), at.end()), 0.0f);
}

TEST(ReceiverSkew, ACodeMustMatchAtEverySkewWithinTheSpread) {
  // The space was sent 370 us long at a skew of 70 us (the code misses it
  // by 95 us, within what a receiver forgives), 390 us at 90 us (115 us: too much).
  const std::vector<std::uint32_t> press{1100, 300, 1100};
  const std::vector<std::uint32_t> played{1125, 275, 1125};
  EXPECT_TRUE(compare_with_press(press, played, true, kReceiverTolerance, {0, 0}, {70}).within);
  EXPECT_FALSE(compare_with_press(press, played, true, kReceiverTolerance, {0, 0}, {80, 10}).within);
}

}  // namespace
