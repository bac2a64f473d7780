// The English interface: every Russian text of the windows has its English
// row, and the language follows the Language setting, then the locale.
#include "app/english_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_env.h"
#include "windowing/signal_view.h"
#include "text/cp1251.h"

namespace {

bool has_cyrillic(const std::string& utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3) return true;
  return false;
}

// The bodies of the "..."_cp1251 literals of a C++ source, comments skipped.
std::vector<std::string> cp1251_literals(const std::string& source) {
  std::vector<std::string> bodies;
  constexpr std::string_view kSuffix = "_cp1251";
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (source[i] == '"' || source[i] == '\'') {
      const char quote = source[i];
      std::size_t end = i + 1;
      while (end < source.size() && source[end] != quote) end += source[end] == '\\' ? 2 : 1;
      if (quote == '"' && source.compare(end + 1, kSuffix.size(), kSuffix) == 0)
        bodies.push_back(source.substr(i + 1, end - i - 1));
      i = end;
    }
  }
  return bodies;
}

// The bytes of a C string literal's body: the escapes the sources use.
std::string unescaped(const std::string& body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char next = body[++i];
    if (next == 'n') out += '\n';
    else if (next == 'r') out += '\r';
    else if (next == 't') out += '\t';
    else if (next == 'x') {
      std::size_t used = 0;
      out += static_cast<char>(std::stoi(body.substr(i + 1, 2), &used, 16));
      i += used;
    } else out += next;
  }
  return out;
}

// The texts that the window shows of a literal: a file filter's descriptions
// ("description|pattern|..."), or the literal itself.
std::vector<std::string> shown_parts(const std::string& cp1251) {
  if (cp1251.empty() || cp1251.back() != '|') return {cp1251};
  std::vector<std::string> descriptions;
  std::size_t start = 0;
  for (int field = 0; start < cp1251.size(); ++field) {
    const std::size_t end = cp1251.find('|', start);
    if (field % 2 == 0) descriptions.push_back(cp1251.substr(start, end - start));
    start = end + 1;
  }
  return descriptions;
}

}  // namespace

// Russian texts of the windows are written "..."_cp1251 in src/app/; each one,
// in a dialog template or in code, new dialogs included, needs its English row.
TEST(EnglishTexts, EveryRussianTextOfTheWindowsHasAnEnglishRow) {
  std::string missing;
  int russian_texts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(vantrel_test::source_path("src/app"))) {
    const std::string extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    const std::string source = vantrel_test::read_file(entry.path());
    for (const std::string& body : cp1251_literals(source)) {
      const std::string utf8 = unescaped(body);
      if (!has_cyrillic(utf8)) continue;
      ++russian_texts;
      for (const std::string& part : shown_parts(utf8_to_cp1251(utf8)))
        if (has_cyrillic(cp1251_to_utf8(part)) && find_translation(kEnglishTexts, part) == nullptr)
          missing += "\n  " + entry.path().filename().string() + ": \"" + cp1251_to_utf8(part) + "\"";
    }
  }
  EXPECT_GT(russian_texts, 0);  // the scan reads the sources
  EXPECT_EQ(missing, "") << "add a row to src/app/english_texts.cpp for each of these";
}

TEST(EnglishTexts, EachRowIsEnglishAndTheOnlyOneForItsText) {
  for (int i = 0; i < kEnglishTexts.count; ++i) {
    const TextTranslation& row = kEnglishTexts.rows[i];
    const std::string russian = cp1251_to_utf8(row.russian);
    EXPECT_FALSE(has_cyrillic(cp1251_to_utf8(row.english))) << russian;
    // An earlier row that matches takes the text; the English form takes the
    // conversions in the same order.
    std::string shown;
    EXPECT_EQ(find_translation(kEnglishTexts, row.russian, &shown), &row) << russian;
    EXPECT_EQ(shown, row.english) << russian;
  }
}

TEST(EnglishTexts, TheSettingChoosesTheLanguageThenTheLocale) {
  using L = DisplayLanguage;
  const struct {
    const char* setting;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    DisplayLanguage expected;
  } cases[] = {
      {"", nullptr, nullptr, "ru_RU.UTF-8", L::Russian},
      {"", nullptr, nullptr, "en_GB.UTF-8", L::English},
      {"", nullptr, nullptr, nullptr, L::English},
      {"", nullptr, nullptr, "C", L::English},
      {"", "", "", "ru_UA.UTF-8", L::Russian},            // empty ones do not count
      {"", "de_DE.UTF-8", "ru_RU.UTF-8", "ru_RU", L::English},  // LC_ALL first
      {"", nullptr, "ru_RU.UTF-8", "en_US", L::Russian},   // then LC_MESSAGES
      {"", nullptr, nullptr, "russian", L::Russian},
      {"en", nullptr, nullptr, "ru_RU.UTF-8", L::English},
      {"RU", "C", nullptr, nullptr, L::Russian},
      {"de", nullptr, nullptr, "ru_RU.UTF-8", L::Russian},  // a language it lacks: the locale decides
      {"english", nullptr, nullptr, "ru_RU.UTF-8", L::Russian},
  };
  for (const auto& c : cases)
    EXPECT_EQ(interface_language(c.setting, c.lc_all, c.lc_messages, c.lang), c.expected)
        << c.setting << " | " << (c.lc_all ? c.lc_all : "-") << " | " << (c.lc_messages ? c.lc_messages : "-")
        << " | " << (c.lang ? c.lang : "-");
}

// The protocol dialog shows the engine's English messages in Russian, and the
// English window shows exactly the engine's words again.
TEST(EnglishTexts, TheEnginesMessagesHaveARussianFormThatReadsBackAsThemselves) {
  const char* const messages[] = {
      "RC5 needs F (0..127)",
      "RC5: F=200 is out of range 0..127",
      "NEC1 has no parameter X (it has D, S, F)",
      "NEC1: D is given twice",
      "NEC1: too many parameters",
      "Kaseikyo: the default of E cannot be computed",
      "unknown protocol \"XYZ\"",
      "Blaupunkt cannot be used: its IRP has no bit spec",
      "the remote holds 256 buttons already, the most a remote can have",
      "NEC1 D=4 F=8: no DataClock lays its durations out within the 1023 characters of a code",
      "the remote's DataClock 1124.86 does not fit NEC1 D=4 F=8, which needs 1773.05: a remote plays all its "
      "buttons at one DataClock",
      "NEC1 D=4 F=8 needs 1400 characters at DataClock 9000, more than the 1023 a code holds",
      "RC6 D=0 F=1 laid out at DataClock 2250 would read as RC6 D=0 F=3",
  };
  for (const char* english : messages) {
    SCOPED_TRACE(english);
    const std::string russian = engine_message_in_russian(english);
    EXPECT_NE(cp1251_to_utf8(russian), english);
    std::string shown;
    ASSERT_NE(find_translation(kEnglishTexts, russian, &shown), nullptr) << cp1251_to_utf8(russian);
    EXPECT_EQ(shown, english);
  }
  EXPECT_EQ(engine_message_in_russian("a message of no row"), "a message of no row");
}

// The status line of the signal view is one phrase in English, not Russian
// words each put into English ("с", from, is no "s" there).
TEST(EnglishTexts, TheSignalViewsStatusLineIsAnEnglishPhrase) {
  set_display_language(DisplayLanguage::English, kEnglishTexts);
  char text[160];
  format_run({"Биты"_cp1251, LaneLook::Bits}, {37417, 37977, false}, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "Bits: bit 0 560 µs, from 37.417 ms");
  format_run({"Огибающая"_cp1251, LaneLook::Envelope}, {0, 40180, true}, text, sizeof text);
  EXPECT_EQ(cp1251_to_utf8(text), "Envelope: mark 40.18 ms, from 0.000 ms");
  set_display_language(DisplayLanguage::Russian, kEnglishTexts);
}
