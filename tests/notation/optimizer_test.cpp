#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/code_notation.h"
#include "notation/optimizer.h"
#include "notation_fixture.h"
#include "app/window_codes.h"

namespace {

using notation_test::NotationTest;

const std::string kFrame050c = "101101010011001101001011010";

struct Switches {
  bool rc5, shortcut, final_zeroes, prefix_suffix, rle;
};

class OptimizerTest : public NotationTest {
 protected:
  void set_switches(const Switches& on) {
    settings.RC5 = on.rc5;
    settings.Shortcut = on.shortcut;
    settings.FinalZeroes = on.final_zeroes;
    settings.PrefixSuffix = on.prefix_suffix;
    settings.RLE = on.rle;
  }
  std::string log() { return field(control::kLog); }
};

constexpr Switches kAllOn{true, true, true, true, true};
constexpr Switches kAllOff{false, false, false, false, false};

TEST_F(OptimizerTest, WithNoButtonsOnlySaysSo) {
  set_switches(kAllOn);
  set_field(control::kPrefix, "1");
  set_field(control::kRepeatCode, "000000");
  optimize_codes(window);
  EXPECT_EQ(log(), "nothing to optimize");
  EXPECT_EQ(field(control::kPrefix), "1");
  EXPECT_EQ(field(control::kRepeatCode), "000000");
}

TEST_F(OptimizerTest, AnRc5RemoteBecomesRc5FormsAndNothingElseRuns) {
  set_switches(kAllOn);
  std::string toggled = kFrame050c;
  toggled.replace(3, 2, "01");
  load_codes({kFrame050c, kFrame050c + "0000", toggled, "101100101010101010101010101"});
  set_field(control::kRepeatCode, "0000011");
  optimize_codes(window);
  EXPECT_EQ(log(), "optimizing...\r\ntrying read as RC5...ok");
  EXPECT_EQ(codes(), (std::vector<std::string>{"RC5:05:0c", "RC5:05:0c", "RC5:05:0c", "RC5:1f:3f"}));
  EXPECT_EQ(field(control::kPrefix), "");
  EXPECT_EQ(field(control::kSuffix), "");
  EXPECT_EQ(field(control::kRepeatCode), "0000011");
}

TEST_F(OptimizerTest, OneCodeThatIsNoFrameLeavesEveryCodeToTheGenericSteps) {
  set_switches({true, false, false, false, false});
  load_codes({kFrame050c, kFrame050c + "1"});
  optimize_codes(window);
  EXPECT_EQ(log(), "optimizing...\r\ntrying read as RC5...not an RC5\r\nperforming generic optimizing...done");
  EXPECT_EQ(codes(), (std::vector<std::string>{kFrame050c, kFrame050c + "1"}));
}

TEST_F(OptimizerTest, EverySwitchOnRunsEveryStepInOrder) {
  set_switches(kAllOn);
  load_codes({"110101000000", "110011000"});
  set_field(control::kRepeatCode, "1000000");
  optimize_codes(window);
  EXPECT_EQ(log(),
            "optimizing...\r\ntrying read as RC5...not an RC5\r\n"
            "performing generic optimizing...shortcuts...final zeroes...prefix/suffix...RLE...done");
  // Shortcuts "11aa000000" and "110b000", 5 final zeros each, then "11" and
  // "00000" moved out, and runs of five grouped.
  EXPECT_EQ(codes(), (std::vector<std::string>{"aa", "0b"}));
  EXPECT_EQ(field(control::kPrefix), "11");
  EXPECT_EQ(field(control::kSuffix), "[5:0]");
  EXPECT_EQ(field(control::kRepeatCode), "1[6:0]");
}

TEST_F(OptimizerTest, ASingleButtonSkipsPrefixAndSuffixWithoutALogText) {
  set_switches({false, false, true, true, false});
  load_codes({"1100"});
  optimize_codes(window);
  EXPECT_EQ(log(), "optimizing...\r\nperforming generic optimizing...final zeroes...done");
  EXPECT_EQ(codes(), std::vector<std::string>{"1100"});
  EXPECT_EQ(field(control::kPrefix), "");
  EXPECT_EQ(field(control::kSuffix), "");
}

TEST(Rc5RecognizeTest, ReadsOneFrameWrittenBiPhase) {
  std::string toggled = kFrame050c;
  toggled.replace(3, 2, "01");
  std::string second_start_bit_zero = kFrame050c;
  second_start_bit_zero.replace(1, 2, "10");
  std::string broken_pair = kFrame050c;
  broken_pair.replace(7, 2, "11");
  struct Case {
    std::string text;
    const char* form;  // null: not a frame
  };
  const Case cases[] = {
      {kFrame050c, "RC5:05:0c"},
      {kFrame050c + "0000", "RC5:05:0c"},
      {kFrame050c.substr(0, 26), "RC5:05:0c"},  // the final "0" cut off
      {kFrame050c + "x", "RC5:05:0c"},
      {toggled, "RC5:05:0c"},
      {"101101010101010101010101001000", "RC5:00:01"},  // last "1" at 26
      {"101100101010101010101010101", "RC5:1f:3f"},
      {kFrame050c + "1", nullptr},                // last "1" at 27
      {"1" + std::string(12 * 2, '0') + "0", nullptr},
      {"10101010101010101010101010", nullptr},    // last "1" at 24
      {second_start_bit_zero, nullptr},
      {"0" + kFrame050c.substr(1), nullptr},
      {broken_pair, nullptr},
      {"", nullptr},
      {"0000", nullptr},
  };
  for (const Case& c : cases) {
    char out[16] = "kept";
    if (c.form == nullptr) {
      EXPECT_EQ(rc5_recognize(c.text.c_str(), out), -1) << c.text;
    } else {
      EXPECT_EQ(rc5_recognize(c.text.c_str(), out), 0) << c.text;
      EXPECT_STREQ(out, c.form) << c.text;
    }
  }
}

TEST(ShortcutCompactTest, TheLongestPatternWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"0101100010000001", "abcd"},
      {"111110000011", "1111100c1"},
      {"0000001", "d"},
      {"00000001", "0d"},
      {"0011", "0b"},
      {"10", "10"},
      {"", ""},
  };
  for (const auto& [text, compacted] : cases) {
    char out[kCodeTextSize];
    EXPECT_EQ(shortcut_compact(text, out), 0);
    EXPECT_STREQ(out, compacted) << text;
  }
}

TEST(RleCompactTest, RunsOfFiveOrMoreBecomeGroupsThatExpandBack) {
  struct Case {
    std::string text;
    std::string compacted;
    int result;
  };
  const Case cases[] = {
      {"1", "1", -1},
      {"", "", -1},
      {"0000", "0000", 0},
      {"00000", "[5:0]", 0},
      {"aaaaaab", "[6:a]b", 0},
      {"1000001111", "1[5:0]1111", 0},
      {std::string(511, '0'), "[511:0]", 0},
      {std::string(512, '0'), "[511:0]0", 0},
      {std::string(516, '1'), "[511:1][5:1]", 0},
      {std::string(1023, '0'), "[511:0][511:0]0", 0},
      {"[[[[[", "[5:[]", 0},
      // Runs that a group could not give back stay written out.
      {"     ", "     ", 0},
      {"]]]]]]", "]]]]]]", 0},
      {"\xC0\xC0\xC0\xC0\xC0", "\xC0\xC0\xC0\xC0\xC0", 0},
  };
  for (const Case& c : cases) {
    char out[kCodeTextSize];
    EXPECT_EQ(rle_compact(c.text.c_str(), out), c.result) << c.text;
    EXPECT_EQ(out, c.compacted) << c.text;
    char expanded[kCodeTextSize];
    if (c.compacted.find('[') != std::string::npos) {
      ASSERT_EQ(rle_expand(out, expanded), 0) << c.compacted;
      EXPECT_EQ(expanded, c.text);
    }
  }
}

}  // namespace
