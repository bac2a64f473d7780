#include "windowing/display_language.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp1251.h"

namespace {

constexpr TextTranslation kRows[] = {
    {"Закрыть"_cp1251, "Close"},
    {"Меток: %u"_cp1251, "Marks: %u"},
    {"Длина: %llu мкс, %.1f кГц"_cp1251, "Length: %llu µs, %.1f kHz"_cp1251},
    {"%s из %s"_cp1251, "%s of %s"},
    {"Скважность, %"_cp1251, "Duty, %"},
    {"Готово: 100%%"_cp1251, "Done: 100%%"},
};
constexpr TextTable kTable{kRows, static_cast<int>(std::size(kRows))};

}  // namespace

TEST(DisplayLanguage, FindsTheRowOfATextAndFillsItsConversionsIn) {
  const struct {
    std::string text;
    const char* shown;  // null: no row matches
  } cases[] = {
      {"Закрыть"_cp1251, "Close"},
      {"Закрыть окно"_cp1251, nullptr},
      {"закрыть"_cp1251, nullptr},
      {"Меток: 34"_cp1251, "Marks: 34"},
      {"Меток: %u"_cp1251, "Marks: %u"},
      {"Меток 34"_cp1251, nullptr},
      {"Длина: 67500 мкс, 38.0 кГц"_cp1251, "Length: 67500 µs, 38.0 kHz"_cp1251},
      {"3 из 10 из 12"_cp1251, "3 of 10 из 12"_cp1251},  // each conversion takes the shortest run
      {"Скважность, %"_cp1251, "Duty, %"},
      {"Готово: 100%"_cp1251, "Done: 100%"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string shown = "untouched";
    const TextTranslation* row = find_translation(kTable, c.text, &shown);
    if (c.shown == nullptr) {
      EXPECT_EQ(row, nullptr) << cp1251_to_utf8(c.text);
      EXPECT_EQ(shown, "untouched");
    } else {
      ASSERT_NE(row, nullptr) << cp1251_to_utf8(c.text);
      EXPECT_EQ(shown, c.shown) << cp1251_to_utf8(c.text);
    }
  }
}

TEST(DisplayLanguage, RussianShowsEveryTextAsItIsAndEnglishWhatTheTableGives) {
  set_display_language(DisplayLanguage::Russian, kTable);
  EXPECT_EQ(shown_form("Закрыть"_cp1251), "Закрыть"_cp1251);
  set_display_language(DisplayLanguage::English, kTable);
  EXPECT_EQ(shown_form("Закрыть"_cp1251), "Close");
  EXPECT_EQ(shown_form("Громкость +"_cp1251), "Громкость +"_cp1251);
  set_display_language(DisplayLanguage::Russian, kTable);
}
