// The main window's questions and messages on screen, in Russian and in
// English: the save question before changes are given up, a message box, the
// log that follows its newest line, and Qt's own dialogs in the window's language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/settings_dialog.h"
#include "model/activity_log.h"
#include "model/button_table.h"
#include "model/settings.h"
#include "sim/sim_adapter.h"
#include "support/test_env.h"
#include "windowing/display_language.h"
#include "windowing/qt/qt_fixture.h"

using namespace qt_test;

namespace {

struct Words {
  const char* save_question;
  std::vector<std::string> save_buttons;
  const char* nothing_selected;
  const char* qt_cancel;  // Qt's own caption in its file dialog
  const char* suffix;
  const char* play_tooltip;
  const char* tty_hint;
};

class QtMessages : public testing::TestWithParam<DisplayLanguage> {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(vantrel_test::scratch_dir().c_str()), 0);
    std::filesystem::remove("vantrel.ini");
    reset_settings();
    clear_buttons();
    install_simulated_adapter();
    set_display_language(GetParam(), kEnglishTexts);
    main_ = &system_.open(kMainWindowTemplate, handler_);
  }
  void TearDown() override {
    if (main_ != nullptr) main_->close(0);
    main_window = nullptr;
    set_display_language(DisplayLanguage::Russian, kEnglishTexts);
  }

  const Words& words() const {
    static const Words russian{"Пульт изменён. Сохранить изменения?",
                               {"Сохранить...", "Не сохранять", "Отмена"},
                               "Кнопка не выбрана: переданы только префикс и суффикс",
                               "Отмена",
                               "",
                               "Передать выбранную кнопку светодиодом",
                               "например, /dev/ttyS0 или /dev/ttyUSB0"};
    static const Words english{"The remote has changed. Save the changes?",
                               {"Save...", "Don't save", "Cancel"},
                               "No button selected: only the prefix and suffix were sent",
                               "Cancel",
                               "_en",
                               "Send the selected button with the LED",
                               "for example /dev/ttyS0 or /dev/ttyUSB0"};
    return GetParam() == DisplayLanguage::English ? english : russian;
  }

  std::string screenshot(const char* name) const {
    const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + words().suffix + ".png";
  }

  QtWindowSystem& system_ = windows();
  FileChooser chooser_;
  MainWindowHandler handler_{chooser_};
  Window* main_ = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Languages, QtMessages,
                         testing::Values(DisplayLanguage::Russian, DisplayLanguage::English),
                         language_name);

TEST_P(QtMessages, CloseAsksBeforeChangesAreGivenUp) {
  system_.click(*main_, control::kAdd);
  std::vector<QtWindowSystem::ShownMessage> asked;
  for (const char* answer : {words().save_buttons[2].c_str(), words().save_buttons[1].c_str()}) {
    system_.on_next_modal([&, answer](Window* window) {
      EXPECT_EQ(window, nullptr);
      asked.push_back(system_.shown_message());
      if (asked.size() == 1) {
        EXPECT_TRUE(system_.grab_message_png(screenshot("save_question").c_str()));
      }
      EXPECT_TRUE(system_.press_message_button(answer));
    });
    system_.press_close_box(*main_);
    system_.process_events();
    EXPECT_EQ(system_.is_open(*main_), answer == words().save_buttons[2]) << answer;
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, words().save_question);
  std::vector<std::string> buttons = asked[0].buttons;
  std::sort(buttons.begin(), buttons.end());
  std::vector<std::string> expected = words().save_buttons;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(buttons, expected);
  EXPECT_EQ(button_count(), 1);
  main_ = nullptr;  // closed by the answer
}

TEST_P(QtMessages, PlayWithoutAButtonSaysSoInAMessageBox) {
  bool shown = false;
  system_.on_next_modal([&](Window* window) {
    EXPECT_EQ(window, nullptr);
    const QtWindowSystem::ShownMessage message = system_.shown_message();
    EXPECT_EQ(message.text, words().nothing_selected);
    EXPECT_EQ(message.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(system_.grab_message_png(screenshot("message_box").c_str()));
    shown = system_.press_message_button("OK");
  });
  system_.click(*main_, control::kPlay);
  EXPECT_TRUE(shown);
}

TEST_P(QtMessages, TheLogShowsItsNewestLine) {
  for (int i = 0; i < 40; ++i) log_format("line %d\r\n", i);
  EXPECT_TRUE(system_.shows_last_line(*main_, control::kLog));
}

TEST_P(QtMessages, QtsOwnDialogsSpeakTheWindowsLanguage) {
  std::vector<std::string> buttons;
  system_.on_next_modal([&](Window* window) {
    EXPECT_EQ(window, nullptr);
    buttons = system_.shown_message().buttons;
  });
  system_.click(*main_, control::kLoad);
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), words().qt_cancel), buttons.end())
      << testing::PrintToString(buttons);
}

TEST_P(QtMessages, ButtonsHaveTooltipsAndTheDeviceFieldAHint) {
  EXPECT_EQ(system_.shown_tooltip(*main_, control::kPlay), words().play_tooltip);
  settings.Mode = MODE_TTY;
  SettingsDialogHandler handler;
  Window& dialog = system_.open(kSettingsTemplate, handler);
  EXPECT_EQ(system_.shown_hint(dialog, settings_control::kDevicePath), words().tty_hint);
  dialog.close(2);
}
