#include "signal/envelope.h"

#include <gtest/gtest.h>

#include <vector>

#include "signal/compare.h"

namespace {

std::vector<std::uint32_t> entries(const TimingSequence& sequence) {
  const auto span = timing_entries(sequence);
  return {span.begin(), span.end()};
}

TEST(Envelope, RenderedTimingsReadBackWithoutDriftAndTheOpenDarkRunLeftOut) {
  // At 700,000 samples/s one sample is 1.43 us: 333 us is 233.1 samples, so
  // rounding each duration alone would drift by a sample every ten entries.
  std::vector<std::uint32_t> timings;
  for (int i = 0; i < 200; ++i) timings.push_back(333);
  std::vector<std::uint8_t> samples(200000, 128);
  const std::size_t end = render_envelope(timings, 700000, samples, 100);
  EXPECT_EQ(end, 100 + static_cast<std::size_t>(200 * 333 * 0.7 + 0.5));
  static TimingSequence back;
  ASSERT_TRUE(envelope_to_timings(samples, 700000, back));
  ASSERT_EQ(back.count(), 199u) << "the final space runs on into the open dark";
  const TimingDeviation deviation = compare_timings(std::span(timings).first(199), timing_entries(back), {0, 2});
  EXPECT_TRUE(deviation.within) << "worst " << deviation.worst_us << " us at " << deviation.worst_index;
}

TEST(Envelope, RenderingStopsAtTheEndOfTheSamples) {
  std::vector<std::uint8_t> samples(10, 77);
  const std::vector<std::uint32_t> timings{10, 10};
  EXPECT_EQ(render_envelope(timings, 1e6, samples, 5), 10u);
  EXPECT_EQ(samples[4], 77);
  EXPECT_EQ(samples[9], 0);
  EXPECT_EQ(render_envelope(timings, 1e6, samples, 12), 10u);
}

TEST(Envelope, ALightRunAtTheEndIsAMark) {
  const std::vector<std::uint8_t> samples{128, 128, 0, 0, 0, 128, 0, 0};
  static TimingSequence out;
  ASSERT_TRUE(envelope_to_timings(samples, 1e6, out));
  EXPECT_EQ(entries(out), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST(Compare, TheWorstEntryIsTheOneNearestItsLimitAndMarkCountsMustAgree) {
  const std::vector<std::uint32_t> expected{9000, 4500, 560, 1690, 560};
  // 9000 -> 9900 misses by 10 %; 560 -> 650 by 90 us of the 140 allowed: that one is worse.
  const std::vector<std::uint32_t> actual{9900, 4500, 650, 1690, 560};
  TimingDeviation deviation = compare_timings(expected, actual, kReceiverTolerance);
  EXPECT_TRUE(deviation.within);
  EXPECT_EQ(deviation.worst_index, 2);
  EXPECT_DOUBLE_EQ(deviation.worst_us, 90);
  EXPECT_NEAR(deviation.worst_percent, 16.07, 0.01);

  const std::vector<std::uint32_t> late{9000, 4500, 560, 1690, 760};
  deviation = compare_timings(expected, late, kReceiverTolerance);
  EXPECT_FALSE(deviation.within) << "200 us on 560 us is past max(25 %, 100 us)";
  EXPECT_EQ(deviation.worst_index, 4);

  deviation = compare_timings(expected, std::span(expected).first(3), kReceiverTolerance);
  EXPECT_FALSE(deviation.within);
  EXPECT_EQ(deviation.expected_marks, 3u);
  EXPECT_EQ(deviation.actual_marks, 2u);
  EXPECT_EQ(without_final_gap(std::span(actual).first(4)).size(), 3u);
}

}  // namespace
