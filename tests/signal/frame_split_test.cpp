#include "signal/frame_split.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame ends just after the first space that reaches the pause; marks never
// end one, however long.
TEST(FrameSplit, AFrameEndsAfterTheFirstSpaceThatReachesThePause) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> timings;
    std::size_t begin;
    std::size_t end;
  } cases[] = {
      {"a pause of exactly the length", {500, 500, 500, 10000, 500, 500}, 0, 4},
      {"one microsecond short", {500, 500, 500, 9999, 500, 500}, 0, 6},
      {"a long mark is no pause", {20000, 500, 500, 500}, 0, 4},
      {"from a later frame", {500, 10000, 500, 500, 500, 12000, 500}, 2, 6},
      {"a last frame without its pause", {500, 10000, 500}, 2, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_end(c.timings, c.begin, 10000), c.end) << c.what;
}

// The analysis counts runs that may begin dark: its spaces are the even ones.
TEST(FrameSplit, SpacesMayBeTheEvenEntries) {
  const std::uint32_t runs[] = {300, 5, 1, 5, 40, 5};
  const auto length_of = [&](std::size_t i) { return runs[i]; };
  EXPECT_EQ(next_pause(length_of, 6, 0, 30.0, 0), 0u);
  EXPECT_EQ(next_pause(length_of, 6, 1, 30.0, 0), 4u);
  EXPECT_EQ(next_pause(length_of, 6, 5, 30.0, 0), 6u);  // none: the count
  EXPECT_EQ(next_pause(length_of, 6, 0, 30.0, 1), 6u);  // the odd entries are marks then
}

}  // namespace
