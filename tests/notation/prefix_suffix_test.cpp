#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/prefix_suffix.h"
#include "notation_fixture.h"
#include "app/window_codes.h"

namespace {

using notation_test::NotationTest;
using Codes = std::vector<std::string>;

class PrefixSuffixTest : public NotationTest {};

TEST_F(PrefixSuffixTest, FinalZeroesBecomeTheRoundedAverage) {
  const std::pair<Codes, Codes> cases[] = {
      {{"1100", "1000"}, {"11000", "1000"}},
      {{"1100", "1000", "1"}, {"1100", "100", "100"}},
      {{"0000", "1"}, {"000", "100"}},
      {{"1100", ""}, {"110", "0"}},
      {{"11", "101", "a"}, {"11", "101", "a"}},
      {{"", ""}, {"", ""}},
  };
  for (const auto& [before, after] : cases) {
    load_codes(before);
    normalize_final_zeroes();
    EXPECT_EQ(codes(), after) << before[0] << " " << before[1];
  }
}

TEST_F(PrefixSuffixTest, FinalZeroesNeverTakeACodeOrItsBitsPast1023Characters) {
  const std::string long_code = std::string(1019, '1') + "0";
  load_codes({long_code, "1" + std::string(100, '0')});
  normalize_final_zeroes();  // average (1 + 100 + 1) / 2 = 51
  EXPECT_EQ(codes(), (Codes{std::string(1019, '1') + "0000", "1" + std::string(51, '0')}));

  // 500 letters stand for 1000 bits: only 23 zeros keep the expansion whole.
  load_codes({std::string(500, 'a'), "1" + std::string(100, '0')});
  normalize_final_zeroes();  // average (0 + 100 + 1) / 2 = 50
  EXPECT_EQ(codes(), (Codes{std::string(500, 'a') + std::string(23, '0'), "1" + std::string(50, '0')}));
  char bits[kCodeTextSize];
  expand_code(codes()[0].c_str(), bits);
  std::string letter_bits;
  for (int i = 0; i < 500; ++i) letter_bits += "01";
  EXPECT_EQ(bits, letter_bits + std::string(23, '0'));
}

TEST_F(PrefixSuffixTest, CommonEndsMoveIntoThePrefixAndSuffixFields) {
  struct Case {
    Codes before;
    std::string prefix;
    Codes after;
    std::string suffix;
  };
  const Case cases[] = {
      {{"1aab000", "1bab000", "1cab000"}, "1", {"a", "b", "c"}, "ab000"},
      {{"abab000", "abba000"}, "ab", {"ab", "ba"}, "000"},
      {{"10110", "10011"}, "10", {"110", "011"}, ""},
      {{"0110", "01"}, "01", {"10", ""}, ""},
      {{"10", "0"}, "", {"1", ""}, "0"},
      {{"1d0", "1d0"}, "1d0", {"", ""}, ""},
      {{"110", "", "10"}, "", {"110", "", "10"}, ""},
      {{"011", "11", "1"}, "", {"01", "1", ""}, "1"},
  };
  for (const Case& c : cases) {
    set_field(control::kPrefix, "old");
    set_field(control::kSuffix, "old");
    load_codes(c.before);
    extract_prefix_suffix(window);
    EXPECT_EQ(field(control::kPrefix), c.prefix) << c.before[0];
    EXPECT_EQ(codes(), c.after) << c.before[0];
    EXPECT_EQ(field(control::kSuffix), c.suffix) << c.before[0];
  }
}

TEST_F(PrefixSuffixTest, AnEmptyTableChangesNothing) {
  set_field(control::kPrefix, "1");
  set_field(control::kSuffix, "0");
  extract_prefix_suffix(window);
  normalize_final_zeroes();
  EXPECT_EQ(field(control::kPrefix), "1");
  EXPECT_EQ(field(control::kSuffix), "0");
  EXPECT_EQ(button_count(), 0);
}

}  // namespace
