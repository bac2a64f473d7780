#include "notation/long_code.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// An air conditioner's press as bits at its unit: a lead, pulse-distance bits
// (10 or 1000), and parts after pauses of many units.
std::string press_bits(int parts, int bits_per_part, int pause_units, std::mt19937& random) {
  std::string bits;
  for (int part = 0; part < parts; ++part) {
    bits += std::string(16, '1') + std::string(8, '0');
    for (int i = 0; i < bits_per_part; ++i) bits += random() % 2 == 0 ? "10" : "1000";
    bits += "1" + std::string(part + 1 < parts ? pause_units : 0, '0');
  }
  return bits;
}

TEST(LongCode, APressOfThousandsOfBitsCompactsWithinATextAndExpandsBack) {
  std::mt19937 random(7);
  const std::string presses[] = {
      press_bits(1, 140, 0, random),    // about 420 bits: fits plain too
      press_bits(2, 200, 40, random),   // two parts, 20 ms apart at 500 us
      press_bits(3, 160, 70, random),   // three parts, 35 ms apart
      press_bits(2, 400, 511 + 30, random),  // a pause longer than one group counts
  };
  for (const std::string& bits : presses) {
    SCOPED_TRACE(bits.size());
    ASSERT_LE(bits.size(), kLongCodeBits);
    std::vector<char> work(bits.begin(), bits.end());
    work.resize(kLongCodeSize, '\0');
    char text[kCodeTextSize];
    const std::int32_t length = compact_long_code(work.data(), text);
    ASSERT_GT(length, 0);
    EXPECT_LE(length, static_cast<std::int32_t>(kCodeTextSize - 1));
    std::vector<char> expanded(kLongCodeSize);
    EXPECT_EQ(expand_long_code(text, "", "", expanded.data(), expanded.size()),
              static_cast<std::int32_t>(bits.size()));
    EXPECT_EQ(std::string(expanded.data()), bits);
  }
}

TEST(LongCode, BitsWithoutRunsOrLettersDoNotCompactIntoAText) {
  std::vector<char> work(kLongCodeSize, '\0');
  for (std::size_t i = 0; i < 4000; ++i) work[i] = i % 3 == 0 ? '0' : '1';  // "011" repeated: letter b
  char text[kCodeTextSize];
  EXPECT_GT(compact_long_code(work.data(), text), 0) << "runs of the letter become groups";
  std::mt19937 random(3);
  for (std::size_t i = 0; i < kLongCodeBits; ++i) work[i] = random() % 2 == 0 ? '1' : '0';
  work[kLongCodeBits] = '\0';
  EXPECT_EQ(compact_long_code(work.data(), text), -1);
  EXPECT_STREQ(text, "");
}

// Where the specified expansion holds the result, both agree character for character.
TEST(LongCode, ExpandsAsTheCodeExpansionWhereThatFits) {
  struct Case {
    const char* code;
    const char* prefix;
    const char* suffix;
  };
  const Case cases[] = {
      {"RC5:05:0c", "", ""},   {"[12:1]a[3:b]c d", "", ""}, {"10[7:0]", "[5:1]", "cd"},
      {"abcd01", "", ""},      {"[300:a][300:0]", "", ""},  {"1[x:0]", "", ""},
      {"[0:1]", "", ""},       {"1[4:0", "", ""},           {"[511:~]", "", ""},
  };
  for (const Case& c : cases) {
    char specified[kCodeTextSize];
    expand_code(c.code, specified, c.prefix, c.suffix);
    std::vector<char> out(kLongCodeSize);
    const std::int32_t length = expand_long_code(c.code, c.prefix, c.suffix, out.data(), out.size());
    if (length >= 0) EXPECT_STREQ(out.data(), specified) << c.code;
    else EXPECT_NE(std::string(specified).find('['), std::string::npos) << c.code << ": only a malformed group fails";
  }
}

TEST(LongCode, AnExpansionPastItsRoomFailsWithoutWritingBeyondIt) {
  // 40 groups of 511 letters "d": 143,080 bits, far past the capacity.
  std::string code;
  for (int g = 0; g < 40; ++g) code += "[511:d]";
  for (const std::size_t capacity : {kLongCodeSize, std::size_t{100}, std::size_t{1}}) {
    std::vector<char> out(capacity + 16, '#');
    EXPECT_EQ(expand_long_code(code.c_str(), "", "", out.data(), capacity), -1) << capacity;
    EXPECT_EQ(out[0], '\0');
    for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], '#') << capacity << " at " << i;
  }
  // Exactly the capacity's bits fit.
  std::vector<char> out(kLongCodeSize);
  EXPECT_EQ(expand_long_code("[511:1]", "", "", out.data(), 512), 511);
  EXPECT_EQ(expand_long_code("[511:1]", "", "", out.data(), 511), -1);
}

}  // namespace
