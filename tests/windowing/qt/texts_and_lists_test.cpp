// Texts, numbers and lists through real widgets: code page 1251 bytes in and out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windowing/qt/qt_fixture.h"

using namespace qt_test;

namespace {

std::vector<std::string> entries_of(Window& window, int id) {
  std::vector<std::string> entries;
  for (int i = 0; i < window.list_count(id); ++i) {
    char buffer[256];
    window.list_text(id, i, buffer, sizeof buffer);
    entries.emplace_back(buffer);
  }
  return entries;
}

}  // namespace

using QtTexts = EveryKindDialog;

TEST_F(QtTexts, BytesSetFromCodeReadBackUnchanged) {
  // Russian, the no-break space and "№" that a text widget would otherwise
  // turn into a plain space or lose, and the platform's line ends.
  const std::string russian = "Считать с пульта: 5\xA0шт. \xB9 1"_cp1251;
  const struct {
    int id;
    std::string bytes;
  } cases[] = {
      {every::kEdit, russian},
      {every::kMultiLine, "Первая строка\r\nвторая\xA0строка\r\n"_cp1251},
      {every::kCombo, russian},
      {every::kLabel, russian},
      {every::kButton, "Удалить"_cp1251},
      {every::kCheck, "Откл. прерывания"_cp1251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    window.set_text(c.id, c.bytes.c_str());
    EXPECT_EQ(text_of(window, c.id), c.bytes);
  }
}

TEST_F(QtTexts, TypedTextReadsAsCodePageBytes) {
  const struct {
    int id;
    const char* typed;  // UTF-8, as the keyboard gives it
    std::string bytes;
  } cases[] = {
      {every::kEdit, "Привет, мир № 1", "Привет, мир № 1"_cp1251},
      {every::kEdit, "TV 日本 ★", "TV ?? ?"},  // what the code page lacks becomes "?"
      {every::kMultiLine, "Код: 0101", "Код: 0101"_cp1251},
      {every::kCombo, "Громче", "Громче"_cp1251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    system.type(window, c.id, c.typed);
    EXPECT_EQ(text_of(window, c.id), c.bytes);
  }
}

TEST_F(QtTexts, ATypedLineBreakReadsAsTheLineEndOfTheFiles) {
  // Enter belongs to the dialog; a line break comes in with a pasted text.
  system.type(window, every::kMultiLine, "раз\nдва");
  EXPECT_EQ(text_of(window, every::kMultiLine), "раз\r\nдва"_cp1251);
}

TEST_F(QtTexts, ReadsKeepWithinTheBuffer) {
  window.set_text(every::kEdit, "Производитель"_cp1251);
  char buffer[6] = "XXXXX";
  EXPECT_EQ(window.get_text(every::kEdit, buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), std::string("Произ"_cp1251));

  char one[1] = {'X'};
  EXPECT_EQ(window.get_text(every::kEdit, one, 1), 0u);
  EXPECT_EQ(one[0], '\0');

  window.list_add(every::kList, "Громкость +"_cp1251);
  char entry[4];
  EXPECT_EQ(window.list_text(every::kList, 0, entry, sizeof entry), 3u);
  EXPECT_EQ(std::string(entry), std::string("Гро"_cp1251));
  EXPECT_EQ(window.list_text(every::kList, 5, entry, sizeof entry), 0u);
  EXPECT_EQ(entry[0], '\0');
}

TEST_F(QtTexts, NumberFieldsReadAsTheDialogManagerReadsThem) {
  const struct {
    const char* typed;
    std::uint32_t value;
  } cases[] = {
      {" 36000.50", 36000}, {"", 0}, {"x12", 0}, {"4294967295", 4294967295u}, {"4294967296", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    system.type(window, every::kEdit, c.typed);
    EXPECT_EQ(window.get_number(every::kEdit), c.value);
  }
  window.set_number(every::kSecondEdit, 700000);
  EXPECT_EQ(text_of(window, every::kSecondEdit), "700000");
  EXPECT_EQ(window.get_number(every::kSecondEdit), 700000u);
}

TEST_F(QtTexts, SortedComboKeepsOrderAndItsSelectionFollowsTheEntry) {
  for (const char* name : {"Power", "mute", "Громче"_cp1251, "Channel", "power"})
    window.list_add(every::kCombo, name);
  // ASCII letters without case, other bytes by value (Cyrillic after Latin).
  EXPECT_EQ(entries_of(window, every::kCombo),
            (std::vector<std::string>{"Channel", "mute", "Power", "power", "Громче"_cp1251}));

  EXPECT_EQ(window.list_selection(every::kCombo), -1);  // adding selects nothing
  window.list_select(every::kCombo, 2);
  EXPECT_EQ(text_of(window, every::kCombo), "Power");  // the edit part shows the entry
  window.list_add(every::kCombo, "Cable");              // lands before it
  EXPECT_EQ(window.list_selection(every::kCombo), 3);
  window.list_select(every::kCombo, 99);  // no such entry: no selection, text stays
  EXPECT_EQ(window.list_selection(every::kCombo), -1);
  EXPECT_EQ(text_of(window, every::kCombo), "Power");
  window.list_clear(every::kCombo);
  EXPECT_EQ(window.list_count(every::kCombo), 0);
  EXPECT_EQ(text_of(window, every::kCombo), "Power");
}

TEST_F(QtTexts, ListBoxKeepsInsertionOrderAndLosesADeletedSelection) {
  for (const char* name : {"Zoom", "Громче"_cp1251, "Apple"}) window.list_add(every::kList, name);
  EXPECT_EQ(entries_of(window, every::kList),
            (std::vector<std::string>{"Zoom", "Громче"_cp1251, "Apple"}));
  EXPECT_EQ(text_of(window, every::kList), "");

  window.list_select(every::kList, 2);
  window.list_delete(every::kList, 0);  // before the selection: it moves up with its entry
  EXPECT_EQ(window.list_selection(every::kList), 1);
  window.list_delete(every::kList, 1);  // the selected entry: nothing stays selected
  EXPECT_EQ(window.list_selection(every::kList), -1);
  window.list_delete(every::kList, 7);  // no such entry: nothing happens
  EXPECT_EQ(window.list_count(every::kList), 1);
  window.list_select(every::kList, -1);
  EXPECT_EQ(window.list_selection(every::kList), -1);
}

TEST_F(QtTexts, DropDownListReadsAsItsSelectedEntry) {
  for (const char* line : {"-12v", "+12v", "Сигнал"_cp1251, "Инв. сигнал"_cp1251})
    window.list_add(every::kDropDown, line);
  EXPECT_EQ(window.list_selection(every::kDropDown), -1);
  EXPECT_EQ(text_of(window, every::kDropDown), "");
  window.list_select(every::kDropDown, 2);
  EXPECT_EQ(text_of(window, every::kDropDown), std::string("Сигнал"_cp1251));
  system.choose(window, every::kDropDown, 3);
  EXPECT_EQ(window.list_selection(every::kDropDown), 3);
  EXPECT_EQ(text_of(window, every::kDropDown), std::string("Инв. сигнал"_cp1251));
}

TEST_F(QtTexts, UnknownControlsAnswerNothing) {
  window.set_text(4711, "x");
  EXPECT_EQ(text_of(window, 4711), "");
  EXPECT_EQ(window.list_count(4711), 0);
  EXPECT_EQ(window.list_selection(4711), -1);
  EXPECT_FALSE(window.is_checked(4711));
}
