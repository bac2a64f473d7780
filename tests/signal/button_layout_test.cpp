#include <gtest/gtest.h>

#include <vector>

#include "signal/code_layout.h"
#include "signal/compare.h"

namespace {

constexpr double kRate = 1000000;  // a sample a microsecond
constexpr std::int32_t kClock = 10000;  // 100 us bits, 101 us the first of a copy

std::vector<std::uint32_t> laid_out(const char* key, const char* repeat, std::int32_t copies) {
  static TimingSequence out = fixed_timings(kMaxTimings);
  EXPECT_TRUE(lay_out_button(key, repeat, copies, kClock, kRate, out));
  return {out.durations_us.begin(), out.durations_us.end()};
}

TEST(ButtonLayout, CopiesOfTheKeyOrItsRepeatKeyFollowEachOtherWithTheCopyPause) {
  struct Case {
    const char* what;
    const char* key;
    const char* repeat;
    std::int32_t copies;
    std::vector<std::uint32_t> timings;
  };
  const Case cases[] = {
      {"one copy", "1100", "", 1, {201, 25200}},
      {"copies of the key", "1100", "", 2, {201, 25200, 201, 25200}},
      {"the repeat key after the first", "1100", "10", 3, {201, 25200, 101, 25100, 101, 25100}},
      {"a repeat key without a mark is no repeat key", "10", "000", 2, {101, 25100, 101, 25100}},
      {"leading zeros of a later copy lengthen the pause", "10", "0110", 2, {101, 25100 + 101, 200, 25100}},
  };
  for (const Case& c : cases) EXPECT_EQ(laid_out(c.key, c.repeat, c.copies), c.timings) << c.what;
  TimingSequence out = fixed_timings(kMaxTimings);
  EXPECT_FALSE(lay_out_button("000", "1", 2, kClock, kRate, out)) << "a key without a mark";
  EXPECT_FALSE(lay_out_button("1", "", 2, 0, kRate, out)) << "no clock";
}

TEST(ButtonLayout, APressIsComparedWholeOrAsFarAsAHeldButtonsCopiesGo) {
  const std::vector<std::uint32_t> press{9000, 4500, 560, 20000, 560, 560, 560, 200000};
  struct Case {
    const char* what;
    std::vector<std::uint32_t> played;
    bool whole;
    bool within;
  };
  const Case cases[] = {
      {"the whole press", {9000, 4500, 560, 20000, 560, 560, 560, 25000}, true, true},
      {"a part missing", {9000, 4500, 560, 25000}, true, false},
      {"a part missing, held", {9000, 4500, 560, 25000}, false, true},
      {"the lead alone, then the pause", {9000, 25000}, false, false},
      {"a space off by more than 25 %", {9000, 4500, 560, 20000, 560, 900, 560, 25000}, true, false},
      {"longer than the press, held", {9000, 4500, 560, 20000, 560, 560, 560, 25000, 9000, 4500}, false, true},
  };
  for (const Case& c : cases) {
    const TimingDeviation deviation = compare_with_press(press, c.played, c.whole, kReceiverTolerance);
    EXPECT_EQ(deviation.within, c.within) << c.what;
  }
}

// A held button's copies follow each other 25 ms apart plus their final
// zeros; the remote's frames at its own pace. Both are pauses to a receiver,
// but a pause played where the remote had a space inside its frame is not.
TEST(ButtonLayout, ACopyPauseMatchesAPauseOfTheRemoteButNotASpaceInsideItsFrame) {
  const std::vector<std::uint32_t> press{9000, 4500, 560, 40000, 9000, 2250, 560, 96000, 9000, 2250, 560};
  const PressPauses pauses{25000, 6000};
  struct Case {
    const char* what;
    std::vector<std::uint32_t> played;
    bool within;
  };
  const Case cases[] = {
      {"copies 64 ms apart", {9000, 4500, 560, 64000, 9000, 2250, 560, 25000, 9000, 2250, 560, 25000}, true},
      {"the lead alone, held", {9000, 25000, 9000, 25000}, false},
      {"a short space played as a copy pause", {9000, 4500, 560, 40000, 9000, 25000}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare_with_press(press, c.played, false, kReceiverTolerance, pauses).within, c.within) << c.what;
  EXPECT_FALSE(compare_with_press(press, cases[0].played, false, kReceiverTolerance).within)
      << "without the rule a pause's length is compared as any space's";
}

}  // namespace
