#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "notation/code_notation.h"
#include "notation_fixture.h"
#include "app/window_codes.h"

namespace {

using notation_test::NotationTest;

const std::string kFrame050c = "101101010011001101001011010";

struct Expansion {
  const char* code;
  std::string bits;
};

class ExpansionTest : public NotationTest {
 protected:
  void expect_expansions(const std::vector<Expansion>& cases) {
    for (const Expansion& c : cases) EXPECT_EQ(expand(c.code), c.bits) << "code " << c.code;
  }
};

TEST_F(ExpansionTest, Rc5FormsAndTheTextsThatAreNone) {
  expect_expansions({
      {"RC5:05:0c", kFrame050c},
      {"RC5:5:c", kFrame050c},
      {"RC5:05:0c00111", kFrame050c},  // everything after the command is ignored
      {"RC5:1F:3F", "101100101010101010101010101"},
      {"RC5:1f:3f", "101100101010101010101010101"},
      {"RC5:00:00", "101101010101010101010101010"},
      // Not an RC5 form: the text goes on to the group and letter steps.
      {"RC5:20:00", "RC5:20:00"},
      {"RC5:1f:40", "RC5:1f:40"},
      {"RC5:05", "RC5:05"},
      {"RC5:", "RC5:"},
      {"RC5:-1:05", "RC5:-1:05"},
      {"rc5:05:0c", "r00015:05:00001"},
      {"1RC5:05:0c", "1RC5:05:00001"},
  });
}

TEST_F(ExpansionTest, Rc5ExpandLeavesTheOutputAloneOnFailure) {
  char out[kCodeTextSize] = "kept";
  for (const char* text : {"RC5:20:00", "RC5:05:", "RC5:0g:00", "RC:05:0c", ""}) {
    EXPECT_EQ(rc5_expand(text, out), -1) << text;
    EXPECT_STREQ(out, "kept");
  }
  EXPECT_EQ(rc5_expand("RC5:05:0c", out), 0);
  EXPECT_EQ(out, kFrame050c);
}

TEST_F(ExpansionTest, PrefixAndSuffixDecideWhereAnRc5FormCounts) {
  set_field(control::kPrefix, "1");
  EXPECT_EQ(expand("RC5:05:0c"), "1RC5:05:00001");
  set_field(control::kPrefix, "");
  set_field(control::kSuffix, "111");
  EXPECT_EQ(expand("RC5:05:0c"), kFrame050c);
  set_field(control::kPrefix, "RC5:");
  set_field(control::kSuffix, "");
  EXPECT_EQ(expand("05:0c"), kFrame050c);
}

TEST_F(ExpansionTest, GroupsExpandOrLeaveTheWholeGroupStepUndone) {
  expect_expansions({
      {"[10:0]11", "000000000011"},
      {"1[3:1]", "1111"},
      {"[6:a]", "010101010101"},
      {"[3:b]a", "01101101101"},
      {"[ 5:1]", "11111"},
      {"[5:0xyz]", "00000"},
      {"[511:0]", std::string(511, '0')},
      {"[5:~]", "~~~~~"},
      // Malformed groups: every group of the text stays, letters still expand.
      {"[512:0]", "[512:0]"},
      {"[0:0]", "[0:0]"},
      {"[-5:0]", "[-5:0]"},
      {"[5:0", "[5:0"},
      {"[5: ]", "[5: ]"},
      {"[5-0]", "[5-0]"},
      {"[x:0]", "[x:0]"},
      {"a[5:0", "01[5:0"},
      {"[3:1][512:0]a", "[3:1][512:0]01"},
  });
}

TEST_F(ExpansionTest, LettersExpandToBitsAndOtherCharactersPassThrough) {
  expect_expansions({
      {"", ""},
      {"abcd", "0101100010000001"},
      {"dcba", "0000001000101101"},
      {"A", "A"},
      {"1x0e", "1x0e"},
  });
}

TEST_F(ExpansionTest, AResultThatWouldPass1023CharactersKeepsItsText) {
  expect_expansions({
      {"[511:0][511:0][1:1]", std::string(1022, '0') + "1"},
      {"[511:0][511:0][2:1]", "[511:0][511:0][2:1]"},
      {"[200:d]", std::string(200, 'd')},  // groups fit, their letters would not
  });
  EXPECT_EQ(expand(std::string(146, 'd')).size(), 1022u);
  EXPECT_EQ(expand(std::string(147, 'd')), std::string(147, 'd'));
}

TEST_F(ExpansionTest, PrefixAndSuffixTakePartWholeUpTo1023JoinedCharacters) {
  set_field(control::kPrefix, "[3:1]");
  set_field(control::kSuffix, "0");
  EXPECT_EQ(expand("a"), "111010");

  set_field(control::kPrefix, std::string(700, '1'));
  set_field(control::kSuffix, std::string(300, '0'));
  EXPECT_EQ(expand("a"), std::string(700, '1') + "01" + std::string(300, '0'));
  // One character more and the join fails: the code goes on alone.
  EXPECT_EQ(expand(std::string(24, '1')), std::string(24, '1'));

  main_window = nullptr;  // before the main window registers, no fields are read
  EXPECT_EQ(expand("a"), "01");
}

TEST_F(ExpansionTest, JoinCodeTakesEachPartWholeOrFails) {
  char out[kCodeTextSize] = "kept";
  const std::string prefix(512, 'p');
  const std::string suffix(511, 's');
  EXPECT_EQ(join_code("", out, prefix.c_str(), suffix.c_str()), 0);
  EXPECT_EQ(out, prefix + suffix);
  std::strcpy(out, "kept");
  EXPECT_EQ(join_code("c", out, prefix.c_str(), suffix.c_str()), -1);
  EXPECT_STREQ(out, "kept");
  char code[kCodeTextSize] = "code";  // the output may be the code's own buffer
  EXPECT_EQ(join_code(code, code, "<", ">"), 0);
  EXPECT_STREQ(code, "<code>");
}

TEST_F(ExpansionTest, ExpandAllCodesFoldsInPrefixAndSuffixThenEmptiesThem) {
  set_field(control::kPrefix, "1");
  set_field(control::kSuffix, "[3:0]");
  set_field(control::kRepeatCode, "a");
  load_codes({"a", "", "RC5:05:0c"});
  expand_all_codes(window);
  EXPECT_EQ(codes(), (std::vector<std::string>{"101000", "1000", "1RC5:05:00001000"}));
  EXPECT_EQ(field(control::kPrefix), "");
  EXPECT_EQ(field(control::kSuffix), "");
  EXPECT_EQ(field(control::kRepeatCode), "a");

  clear_buttons();
  set_field(control::kPrefix, "1");
  set_field(control::kSuffix, "0");
  expand_all_codes(window);
  EXPECT_EQ(button_count(), 0);
  EXPECT_EQ(field(control::kPrefix), "");
  EXPECT_EQ(field(control::kSuffix), "");
}

struct Replacement {
  const char* text;
  std::size_t size;
  const char* pattern;
  const char* replacement;
  const char* result;
};

TEST(ReplaceAllTest, ReplacesLeftToRightWithinTheBuffer) {
  const Replacement cases[] = {
      {"0101", 1024, "01", "a", "aa"},
      {"0011", 1024, "01", "a", "0a1"},
      {"00000010001", 1024, "0000001", "d", "d0001"},
      {"a0a", 1024, "a", "01", "01001"},
      {"xyz", 1024, "a", "01", "xyz"},
      {"", 1024, "a", "01", ""},
      {"aa", 1024, "", "01", "aa"},
      {"aba", 1024, "b", "b", "aba"},
      {"aaa", 6, "a", "01", "0101a"},  // the third would pass the 5 characters
      {"aaaaa", 6, "a", "01", "aaaaa"},
      {"dxd", 10, "d", "0000001", "0000001xd"},
      {"dxd", 9, "d", "0000001", "dxd"},
  };
  for (const Replacement& c : cases) {
    char buffer[1040] = {};
    std::strcpy(buffer, c.text);
    char* guard = buffer + c.size;
    std::memset(guard, '#', 8);
    replace_all(buffer, c.size, c.pattern, c.replacement);
    EXPECT_STREQ(buffer, c.result) << c.text << " " << c.pattern << " -> " << c.replacement;
    EXPECT_EQ(std::string(guard, 8), "########") << "written past the buffer";
  }
}

TEST(ShortcutExpandTest, KeepsEveryLetterWhenTheExpansionWouldNotFit) {
  char out[kCodeTextSize];
  EXPECT_EQ(shortcut_expand("xab", out), 0);
  EXPECT_STREQ(out, "x01011");
  const std::string long_letters(147, 'd');
  EXPECT_EQ(shortcut_expand(long_letters.c_str(), out), -1);
  EXPECT_EQ(out, long_letters);
  char in_place[kCodeTextSize] = "cab";
  EXPECT_EQ(shortcut_expand(in_place, in_place), 0);
  EXPECT_STREQ(in_place, "000101011");
}

}  // namespace
