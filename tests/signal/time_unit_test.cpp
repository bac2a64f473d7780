#include "signal/time_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/code_layout.h"

namespace {

constexpr TimeUnitLimits kLimits{2.9, 0.05, 0};

struct UnitCase {
  const char* family;
  std::vector<std::uint32_t> durations_us;
  double unit_us;  // 0: none fits
};

TEST(TimeUnit, FindsTheLargestUnitOfWhichEveryDurationIsAMultiple) {
  const UnitCase cases[] = {
      {"pulse distance", {9000, 4500, 560, 560, 560, 1690, 560}, 562.5},
      {"bi-phase", {889, 889, 1778, 889, 1778, 1778}, 889},
      {"pulse width", {2400, 600, 1200, 600, 600, 600}, 600},
      {"short spaces below the mark", {625, 375, 625, 1625, 625, 375}, 125},
      {"short spaces, odd lengths", {663, 497, 663, 1503, 663, 497}, 165.9},
      {"very short marks", {141, 5090, 141, 7590, 141, 5090}, 141},
      {"one duration", {1000}, 1000},
  };
  for (const UnitCase& c : cases) {
    const TimeUnit unit = fit_time_unit(c.durations_us, kLimits);
    EXPECT_NEAR(unit.unit_us, c.unit_us, c.unit_us * 0.01) << c.family;
    // Every duration comes back from the unit within the tolerance.
    EXPECT_GT(check_time_unit(c.durations_us, unit.unit_us, kLimits).unit_us, 0) << c.family;
    EXPECT_LE(unit.worst_fraction, kLimits.tolerance) << c.family;
  }
}

TEST(TimeUnit, TwoPausesOfManyUnitsCloserThanAClusterAreTwoMultiples) {
  // An air conditioner's bits of 419 us and pauses of 34.08 and 34.96 ms
  // between its parts: the pauses lie 2.6 % apart, one cluster of lengths,
  // yet 81 and 83 units.
  const std::vector<std::uint32_t> press{3495, 1697, 419, 1257, 419, 419, 419, 34080, 3495, 1697, 419, 34957, 419};
  const TimeUnit unit = fit_time_unit(press, {2.9, 0.05, 2.1, kTimeUnitLongestMissUs, kTimeUnitLongestCappedUs});
  EXPECT_GT(unit.unit_us, 400);
  EXPECT_LT(unit.unit_us, 440);
  // Marks or spaces of a few units that far apart are one kind, so no unit
  // may play them as two.
  EXPECT_EQ(fit_time_unit(std::vector<std::uint32_t>{400, 1000, 1025}, {400, 0.05, 0}).unit_us, 0);
}

TEST(TimeUnit, NoUnitAboveTheResolutionFitsDurationsWithoutACommonMeasure) {
  const std::vector<std::uint32_t> durations{100, 173, 241, 317};
  EXPECT_EQ(fit_time_unit(durations, {30, 0.02, 0}).unit_us, 0);
  // A finer resolution allowed, a unit is found and every duration fits it.
  const TimeUnit fine = fit_time_unit(durations, {1, 0.02, 0});
  EXPECT_GT(fine.unit_us, 1);
  EXPECT_GT(check_time_unit(durations, fine.unit_us, {1, 0.02, 0}).unit_us, 0);
  EXPECT_EQ(fit_time_unit(std::vector<std::uint32_t>{}, kLimits).unit_us, 0);
  EXPECT_EQ(fit_time_unit(std::vector<std::uint32_t>{0, 0}, kLimits).unit_us, 0);
}

TEST(TimeUnit, SlackForgivesShortDurationsTheRelativeToleranceWouldNot) {
  const std::vector<std::uint32_t> durations{26, 500, 26, 1000};
  EXPECT_EQ(check_time_unit(durations, 25, {2, 0.01, 0}).unit_us, 0);
  EXPECT_EQ(check_time_unit(durations, 25, {2, 0.01, 1.5}).unit_us, 25);
}

TEST(TimeUnit, ALongDurationMayMissInProportionButAStepOfAShortOneMayNot) {
  // At 700,000 samples a second the whole-sample units about 125 us are 87
  // and 88 samples; either misses a 9 ms lead by 51 us.
  const TimeUnitLimits limits{2.9, 0.15, 2.1, kTimeUnitLongestMissUs, kTimeUnitLongestCappedUs};
  const std::vector<std::uint32_t> lead{9000, 4500, 625, 375, 625, 1625, 625};
  for (const double samples : {87.0, 88.0})
    EXPECT_GT(check_time_unit(lead, samples / 0.7, limits).unit_us, 0) << samples << " samples";
  EXPECT_EQ(check_time_unit(lead, 87.0 / 0.7, {2.9, 0.15, 2.1, kTimeUnitLongestMissUs}).unit_us, 0)
      << "an absolute bound alone vetoes the lead";
  // A space of 2.8 ms that is 70 us, half of a 136 us step, off its multiple
  // still fails, so values told apart by such steps keep their unit.
  const std::vector<std::uint32_t> steps{200, 2870};
  EXPECT_EQ(check_time_unit(steps, 200, limits).unit_us, 0);
  EXPECT_GT(check_time_unit(std::vector<std::uint32_t>{200, 2840}, 200, limits).unit_us, 0);
  // An air conditioner's 3.5 ms lead, 7.5 of its 460 us bits, misses by 230 us.
  EXPECT_GT(check_time_unit(std::vector<std::uint32_t>{3450, 1820, 460, 1380}, 460, limits).unit_us, 0);
}

// Durations close enough to be measured as one, either side of the longest
// that the bound on the miss covers: the one just within it may miss by no
// more than the bound, though both ends of their group miss by less than they may.
TEST(TimeUnit, ADurationJustWithinTheBoundedMissIsHeldToItInsideAGroup) {
  const TimeUnitLimits limits{28, 0.10, 17, kTimeUnitLongestMissUs, kTimeUnitLongestCappedUs};
  std::vector<std::uint32_t> durations(49, 2884);
  durations.insert(durations.end(), {2896, 2908, 2914, 2985, 3056});
  const TimeUnit unit = fit_time_unit(durations, limits);
  EXPECT_EQ(check_time_unit(durations, unit.unit_us, limits).unit_us, unit.unit_us) << "found none, or one they fit";
}

TEST(CodeLayout, TimingsBecomeBitsAtTheUnitAndBack) {
  const std::vector<std::uint32_t> frame{1690, 560, 560, 1690, 560, 40000};
  char bits[128];
  ASSERT_EQ(timings_to_bits(frame, 562.5, bits, sizeof bits), 3 + 1 + 1 + 3 + 1 + 71);
  EXPECT_EQ(std::string(bits, 9), "111010001");
  EXPECT_EQ(bits_needed(frame, 562.5), 80u);
  EXPECT_EQ(timings_to_bits(frame, 562.5, bits, 80), -1) << "80 characters need 81 bytes";
  EXPECT_STREQ(bits, "");
}

}  // namespace
