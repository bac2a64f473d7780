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

// Each length of UTF-8 at both ends of its range.
TEST(Utf8, AppendsEveryCodePointInAsFewBytesAsItTakes) {
  const struct {
    char32_t code_point;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},        {0x44F, "\xD1\x8F"},
      {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << static_cast<unsigned>(c.code_point);
  }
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
