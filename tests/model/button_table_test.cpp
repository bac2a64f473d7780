#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/button_table.h"

namespace {

class ButtonTableTest : public testing::Test {
 protected:
  void SetUp() override { clear_buttons(); }
  static std::string name(int index) {
    char out[kNameSize];
    get_button_name(index, out);
    return out;
  }
  static std::string code(int index) {
    char out[kCodeSize];
    get_button_code(index, out, sizeof out);
    return out;
  }
  static void add_three() {
    add_button("A", "1");
    add_button("B", "10");
    add_button("C", "100");
  }
};

}  // namespace

TEST_F(ButtonTableTest, RemoveShiftsLaterEntriesDown) {
  add_three();
  remove_button(0);
  ASSERT_EQ(button_count(), 2);
  EXPECT_EQ(name(0), "B");
  EXPECT_EQ(code(1), "100");
  remove_button(1);  // the last entry only lowers the count
  EXPECT_EQ(button_count(), 1);
  EXPECT_EQ(name(0), "B");
}

TEST_F(ButtonTableTest, InvalidIndicesChangeNothingAndReadEmpty) {
  add_three();
  for (int index : {-1, 3, 300}) {
    remove_button(index);
    set_button_name(index, "X");
    set_button_code(index, "X");
    EXPECT_EQ(name(index), "");
    EXPECT_EQ(code(index), "");
  }
  EXPECT_EQ(button_count(), 3);
  EXPECT_EQ(name(2), "C");
  EXPECT_EQ(code(2), "100");
}

TEST_F(ButtonTableTest, LongTextsAreCutToTheirSlots) {
  const std::string long_name(100, 'n');
  const std::string long_code(2000, '1');
  add_button(long_name.c_str(), long_code.c_str());
  EXPECT_EQ(name(0), long_name.substr(0, 63));
  EXPECT_EQ(code(0), long_code.substr(0, 1023));
  set_button_name(0, long_name.c_str());
  set_button_code(0, long_code.c_str());
  EXPECT_EQ(name(0).size(), 63u);
  EXPECT_EQ(code(0).size(), 1023u);
}

TEST_F(ButtonTableTest, CodeReadIntoASmallerBufferIsCutAndZeroFilled) {
  const std::string long_code(700, '0');
  add_button("long", long_code.c_str());
  add_button("short", std::string(100, '1').c_str());
  char out[512];
  std::memset(out, '#', sizeof out);
  get_button_code(0, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 511u);
  EXPECT_EQ(out[511], '\0');
  std::memset(out, '#', sizeof out);
  get_button_code(1, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 100u);
  for (int i = 100; i < 512; ++i) ASSERT_EQ(out[i], '\0') << i;
}

TEST_F(ButtonTableTest, AFullTableRefusesSilently) {
  for (int i = 0; i < kButtonCapacity; ++i) add_button("b", "1");
  add_button("one too many", "0");
  EXPECT_EQ(button_count(), kButtonCapacity);
  EXPECT_EQ(name(kButtonCapacity - 1), "b");
}
