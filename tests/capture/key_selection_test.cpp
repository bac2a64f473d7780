#include "capture/key_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/window_codes.h"
#include "capture/bit_slicing.h"
#include "capture_fixtures.h"
#include "model/settings.h"
#include "support/test_env.h"

using capture_test::CaptureWindowTest;
using capture_test::lay_out_bits;
using vantrel_test::read_file;

namespace {

constexpr std::uint32_t kSamplesPerBit = 10;
const std::string kPause(20, '0');

// The envelope of a capture whose packets have these bodies, each followed by
// a pause; a closing burst makes the last one complete.
void lay_out_packets(const std::vector<std::string>& bodies) {
  std::string bits = kPause;
  for (const std::string& body : bodies) bits += body + kPause;
  lay_out_bits(bits + "1", kSamplesPerBit);
}

class SelectKeyTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    settings.PauseMin = 14;
    std::strcpy(repeat_key_text, "kept");
  }
};

}  // namespace

TEST_F(SelectKeyTest, TheFirstOfTheMostFrequentPacketsWins) {
  const std::string a = "1101", b = "1011";
  lay_out_packets({a, b, a, a, b, b});
  select_key(kSamplesPerBit, settings.PauseMin, WindowKeyAffixes(window()));
  EXPECT_EQ(log(), "got 6 keys, from those 3 are equal\r\nnormal repeat packet found\r\n");
  EXPECT_EQ(std::string(key_text), a + kPause);
  EXPECT_STREQ(repeat_key_text, "");
  const std::string line_a = a + kPause + "\n", line_b = b + kPause + "\n";
  EXPECT_EQ(read_file("ir_data.last_key.txt"), line_a + line_b + line_a + line_a + line_b + line_b);
}

TEST_F(SelectKeyTest, FewerThanThreeEqualPacketsGiveNoKey) {
  struct Case {
    std::vector<std::string> bodies;
    const char* log;
  } cases[] = {
      {{"1", "11", "111", "1111", "11111"}, "got 5 keys, from those 1 are equal\r\nsorry, no reliadble keys read\r\n"},
      {{"101", "101"}, "got 2 keys, from those 2 are equal\r\nsorry, no reliadble keys read\r\n"},
      {{}, "got 0 keys, from those 0 are equal\r\nsorry, no reliadble keys read\r\n"},
  };
  for (const Case& c : cases) {
    window().set_text(1027, "");
    std::strcpy(key_text, "old");
    lay_out_packets(c.bodies);
    select_key(kSamplesPerBit, settings.PauseMin, WindowKeyAffixes(window()));
    EXPECT_EQ(log(), c.log);
    EXPECT_STREQ(key_text, "");
    EXPECT_STREQ(repeat_key_text, "kept");
  }
  EXPECT_EQ(read_file("ir_data.last_key.txt"), "");
}

TEST_F(SelectKeyTest, AFirstPacketHalfAgainLongerThanTheSecondIsTheKeyBeforeItsRepeats) {
  struct Case {
    std::string first, repeat;  // the last "1" of each decides
    bool disproportional;
  } cases[] = {
      {"10000000001", "11", true},                           // 10 > (3 * 1) / 2
      {std::string(16, '1'), std::string(11, '1'), false},  // 15 is not above (3 * 10) / 2
      {std::string(17, '1'), std::string(11, '1'), true},
  };
  for (const Case& c : cases) {
    window().set_text(1027, "");
    lay_out_packets({c.first, c.repeat, c.repeat, c.repeat});
    select_key(kSamplesPerBit, settings.PauseMin, WindowKeyAffixes(window()));
    if (c.disproportional) {
      EXPECT_EQ(log(), "got 4 keys, from those 3 are equal\r\ndisproportional repeat packet found\r\n");
      EXPECT_EQ(std::string(key_text), c.first + kPause);
      EXPECT_EQ(std::string(repeat_key_text), c.repeat + kPause);
    } else {
      EXPECT_EQ(log(), "got 4 keys, from those 3 are equal\r\nnormal repeat packet found\r\n");
      EXPECT_EQ(std::string(key_text), c.repeat + kPause);
      EXPECT_STREQ(repeat_key_text, "");
    }
  }
}

TEST_F(SelectKeyTest, TheWindowsPrefixAndSuffixAreFoldedInAndTheKeyCutToItsStore) {
  window().set_text(1033, "111");
  window().set_text(1035, "01");
  lay_out_packets({"11", "11", "11"});
  select_key(kSamplesPerBit, settings.PauseMin, WindowKeyAffixes(window()));
  EXPECT_EQ(std::string(key_text), "111" "11" + kPause + "01");

  window().set_text(1033, std::string(400, '1').c_str());
  lay_out_packets({std::string(200, '1'), std::string(200, '1'), std::string(200, '1')});
  select_key(kSamplesPerBit, settings.PauseMin, WindowKeyAffixes(window()));
  EXPECT_EQ(std::string(key_text), std::string(kKeyTextSize - 1, '1'));
}
