#include "signal/modulation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Marks of whole carrier periods (on light samples, then off dark ones) and
// spaces of dark samples, from sample 0 on.
struct Layout {
  std::uint32_t on;
  std::uint32_t off;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> marks_and_spaces;  // (periods, dark samples after)
};

std::vector<std::uint8_t> lay_out(const Layout& layout) {
  std::vector<std::uint8_t> samples;
  for (const auto& [periods, space] : layout.marks_and_spaces) {
    for (std::uint32_t p = 0; p < periods; ++p) {
      samples.insert(samples.end(), layout.on, 0);
      samples.insert(samples.end(), layout.off, 128);
    }
    samples.insert(samples.end(), space, 128);
  }
  return samples;
}

std::vector<std::pair<bool, std::uint32_t>> marks_and_spaces(const std::vector<std::uint8_t>& samples,
                                                             double rate, double period) {
  std::vector<std::pair<bool, std::uint32_t>> entries;
  for_each_mark_and_space(samples, rate, period, [&](bool mark, std::uint32_t us) {
    entries.emplace_back(mark, us);
    return true;
  });
  return entries;
}

TEST(Modulation, TheCarrierIsMeasuredFromThePulsesInsideMarks) {
  struct Case {
    const char* name;
    Layout layout;
    double period;
    double duty;
  } cases[] = {
      {"half on", {9, 9, {{20, 400}, {20, 900}, {40, 400}}}, 18, 0.5},
      {"a third on", {6, 12, {{30, 500}, {30, 0}}}, 18, 1.0 / 3},
      {"steady marks", {100, 0, {{1, 400}, {1, 400}, {1, 400}}}, 0, 0},
      {"too few periods", {9, 9, {{3, 400}}}, 0, 0},
      {"nothing sent", {9, 9, {{0, 1000}}}, 0, 0},
  };
  for (const Case& c : cases) {
    const CarrierMeasure carrier = measure_carrier(lay_out(c.layout), 1e6);
    EXPECT_NEAR(carrier.period_samples, c.period, 1e-9) << c.name;
    EXPECT_NEAR(carrier.duty, c.duty, 1e-9) << c.name;
  }
}

TEST(Modulation, PulsesJoinIntoMarksFromTheFirstLightToTheLastAndEdgesDoNotDrift) {
  // 20 periods of 18 samples are a mark of 351 samples (the last period's dark
  // half joins the space); at 700,000 samples/s that is 501.43 us.
  const std::vector<std::uint8_t> samples = lay_out({9, 9, {{20, 400}, {20, 400}, {20, 400}}});
  const auto entries = marks_and_spaces(samples, 700000, 18);
  ASSERT_EQ(entries.size(), 5u);
  const std::uint32_t expected[] = {501, 585, 501, 584, 502};  // each edge rounded on its own
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].first, i % 2 == 0) << i;
    EXPECT_EQ(entries[i].second, expected[i]) << i;
  }
  // Without a carrier period nothing is joined: every pulse is a mark.
  EXPECT_EQ(marks_and_spaces(lay_out({2, 3, {{2, 0}}}), 1e6, 0),
            (std::vector<std::pair<bool, std::uint32_t>>{{true, 2}, {false, 3}, {true, 2}}));
}

TEST(Modulation, LeadingDarkIsLeftOutAndALightEndIsAMark) {
  std::vector<std::uint8_t> samples(50, 128);
  samples.insert(samples.end(), 30, 0);
  EXPECT_EQ(marks_and_spaces(samples, 1e6, 0), (std::vector<std::pair<bool, std::uint32_t>>{{true, 30}}));
  EXPECT_TRUE(marks_and_spaces(std::vector<std::uint8_t>(50, 128), 1e6, 0).empty());

  int calls = 0;
  for_each_mark_and_space(lay_out({9, 9, {{20, 400}, {20, 400}}}), 1e6, 18, [&](bool, std::uint32_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1) << "a sink that says stop hears no more";
}

}  // namespace
