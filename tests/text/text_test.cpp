#include <gtest/gtest.h>

#include "text/cp1251.h"
#include "text/dialog_number.h"

TEST(Cp1251, ConvertsBothWaysAndMarksWhatItLacks) {
  const std::string russian = "Считать с пульта";
  const std::string bytes = utf8_to_cp1251(russian);
  EXPECT_EQ(bytes.size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD1);  // С
  EXPECT_EQ(cp1251_to_utf8(bytes), russian);
  EXPECT_EQ(utf8_to_cp1251("ёЁ№"), "\xB8\xA8\xB9");
  EXPECT_EQ(utf8_to_cp1251("日本"), "??");
  EXPECT_STREQ("Закрыть"_cp1251, utf8_to_cp1251("Закрыть").c_str());
}

TEST(DialogNumber, ReadsAsTheDialogManagerDoes) {
  struct Case {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {" 36000.50", 36000}, {"1200.00", 1200}, {"", 0},         {"-5", 0},
      {"x1", 0},            {"4294967295", 4294967295u},        {"4294967296", 0},
      {"  7abc", 7},        {"00012", 12},     {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dialog_number(c.text), c.value) << '"' << c.text << '"';
}
