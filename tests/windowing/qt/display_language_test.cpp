// The interface in English: the program's own texts are shown in their English
// form, the user's texts as they are, and the logic reads back its own bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windowing/display_language.h"
#include "windowing/qt/qt_fixture.h"

using namespace qt_test;

namespace {

constexpr TextTranslation kRows[] = {
    {"Закрыть"_cp1251, "Close"},
    {"Сигнал"_cp1251, "Signal"},
    {"Меток: %u"_cp1251, "Marks: %u"},
    {"Все виды"_cp1251, "Every kind"},
    {"Все файлы (*.*)"_cp1251, "All files (*.*)"},
    {"Да"_cp1251, "A caption far longer than its button"},
};
constexpr TextTable kTable{kRows, static_cast<int>(std::size(kRows))};

class QtEnglish : public testing::Test {
 protected:
  void SetUp() override { set_display_language(DisplayLanguage::English, kTable); }
  void TearDown() override { set_display_language(DisplayLanguage::Russian, kTable); }
};

}  // namespace

TEST_F(QtEnglish, ShowsTheProgramsTextsInEnglishAndReadsBackTheirBytes) {
  QtWindowSystem& system = windows();
  Recorder handler;
  Window& window = system.open(every_kind_template(), handler);

  const struct {
    int id;
    const char* bytes;
    const char* shown;
  } cases[] = {
      {every::kButton, "Закрыть"_cp1251, "Close"},
      {every::kLabel, "Меток: 34"_cp1251, "Marks: 34"},
      {every::kCheck, "Закрыть окно"_cp1251, "Закрыть окно"},  // no row: as it is
      {every::kEdit, "Закрыть"_cp1251, "Закрыть"},  // the user's texts
      {every::kCombo, "Закрыть"_cp1251, "Закрыть"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    window.set_text(c.id, c.bytes);
    EXPECT_EQ(system.shown_text(window, c.id), c.shown);
    EXPECT_EQ(text_of(window, c.id), c.bytes);
  }

  // A drop-down list's entries are the program's; a plain list box's are the user's.
  for (int id : {every::kDropDown, every::kList}) {
    window.list_add(id, "Сигнал"_cp1251);
    char entry[64];
    window.list_text(id, 0, entry, sizeof entry);
    EXPECT_EQ(std::string(entry), "Сигнал"_cp1251);
  }
  EXPECT_EQ(system.shown_entries(window, every::kDropDown), std::vector<std::string>{"Signal"});
  EXPECT_EQ(system.shown_entries(window, every::kList), std::vector<std::string>{"Сигнал"});
  EXPECT_EQ(system.shown_program_texts(window).front(), "Every kind");  // the title
  window.close(0);

  EXPECT_EQ(QtWindowSystem::file_dialog_filters("Все файлы (*.*)\0*.*\0\0"_cp1251),
            std::vector<std::string>{"All files (*)"});
}

TEST_F(QtEnglish, ACaptionIsMeasuredAsItIsShown) {
  static const ControlTemplate controls[] = {
      {ControlKind::Button, 1, "Да"_cp1251, 4, 4, 20, 14, kStyleNone},
  };
  static const DialogTemplate dialog = {903, "", 0, 0, 40, 22, "MS Sans Serif", 8, controls, 1};
  Recorder handler;
  Window& window = windows().open(dialog, handler);
  const std::vector<std::string> misfits = windows().captions_that_do_not_fit(window);
  ASSERT_EQ(misfits.size(), 1u);
  EXPECT_NE(misfits[0].find("A caption far longer"), std::string::npos) << misfits[0];
  window.close(0);
}
