// What the handler hears: from the user's actions, and from code only where
// the dialog manager also tells.
#include <gtest/gtest.h>

#include <vector>

#include "windowing/qt/qt_fixture.h"

using namespace qt_test;
using N = Notification;

using QtNotifications = EveryKindDialog;

TEST_F(QtNotifications, FieldTextChangesNotifyFromTypingAndFromCode) {
  system.type(window, every::kEdit, "1");
  window.set_text(every::kEdit, "2");
  window.set_text(every::kMultiLine, "3");
  system.type(window, every::kMultiLine, "4");
  // The combo box's edit part tells only of typing.
  window.set_text(every::kCombo, "5");
  system.type(window, every::kCombo, "6");
  EXPECT_EQ(handler.ids_of(N::TextChanged),
            (std::vector<int>{every::kEdit, every::kEdit, every::kMultiLine, every::kMultiLine,
                              every::kCombo}));
}

TEST_F(QtNotifications, ListsTellOfTheUsersChoiceOnly) {
  for (const char* name : {"Power", "Mute", "Play"}) {
    window.list_add(every::kList, name);
    window.list_add(every::kDropDown, name);
    window.list_add(every::kCombo, name);
  }
  window.list_select(every::kList, 1);
  window.list_delete(every::kList, 1);
  window.list_select(every::kDropDown, 2);
  window.list_select(every::kCombo, 0);
  EXPECT_TRUE(handler.heard.empty()) << handler.heard.size();

  system.choose(window, every::kList, 0);
  system.double_click(window, every::kList, 1);
  system.choose(window, every::kDropDown, 1);
  system.choose(window, every::kCombo, 2);
  EXPECT_EQ(handler.heard,
            (std::vector<Heard>{{every::kList, N::SelectionChanged},
                                {every::kList, N::SelectionChanged},
                                {every::kList, N::DoubleClicked},
                                {every::kDropDown, N::SelectionChanged},
                                {every::kCombo, N::SelectionChanged}}));
  EXPECT_EQ(window.list_selection(every::kList), 1);
  EXPECT_EQ(text_of(window, every::kCombo), "Power");  // sorted: Mute, Play, Power
}

TEST_F(QtNotifications, MarksChangeByClickAndRadioGroupsFollowTheTemplate) {
  system.click(window, every::kCheck);
  EXPECT_TRUE(window.is_checked(every::kCheck));
  system.click(window, every::kCheck);
  EXPECT_FALSE(window.is_checked(every::kCheck));

  window.set_checked(every::kRadioA, true);
  window.set_checked(every::kOtherRadio, true);
  system.click(window, every::kRadioC);
  EXPECT_FALSE(window.is_checked(every::kRadioA));
  EXPECT_TRUE(window.is_checked(every::kRadioC));
  EXPECT_TRUE(window.is_checked(every::kOtherRadio));  // a group of its own
  system.click(window, every::kRadioC);                // clicking a marked one keeps it marked
  EXPECT_TRUE(window.is_checked(every::kRadioC));

  // From code a mark changes alone, and quietly, as on the original platform.
  window.set_checked(every::kRadioB, true);
  EXPECT_TRUE(window.is_checked(every::kRadioB));
  EXPECT_TRUE(window.is_checked(every::kRadioC));
  EXPECT_EQ(handler.heard, (std::vector<Heard>{{every::kCheck, N::Clicked},
                                               {every::kCheck, N::Clicked},
                                               {every::kRadioC, N::Clicked},
                                               {every::kRadioC, N::Clicked}}));
}

TEST_F(QtNotifications, DisabledControlsIgnoreTheUser) {
  window.set_enabled(every::kButton, false);
  window.set_enabled(every::kEdit, false);
  EXPECT_FALSE(window.is_enabled(every::kButton));
  system.click(window, every::kButton);
  system.type(window, every::kEdit, "x");
  EXPECT_TRUE(handler.heard.empty());
  EXPECT_EQ(text_of(window, every::kEdit), "");

  window.set_enabled(every::kButton, true);
  EXPECT_TRUE(window.is_enabled(every::kButton));
  system.click(window, every::kButton);
  EXPECT_EQ(handler.heard, (std::vector<Heard>{{every::kButton, N::Clicked}}));
}

TEST_F(QtNotifications, FocusChangesAreToldForFieldsAndListsButNotForButtons) {
  system.focus(window, every::kEdit);
  system.focus(window, every::kButton);  // the dialog manager tells nothing of buttons
  system.focus(window, every::kDropDown);
  system.focus(window, every::kSecondEdit);
  EXPECT_EQ(handler.heard, (std::vector<Heard>{{every::kEdit, N::FocusGained},
                                               {every::kEdit, N::FocusLost},
                                               {every::kDropDown, N::FocusGained},
                                               {every::kDropDown, N::FocusLost},
                                               {every::kSecondEdit, N::FocusGained}}));
}

TEST_F(QtNotifications, EnterClicksTheDefaultButtonWhereverTheFocusIs) {
  window.set_text(every::kMultiLine, "0101");
  for (int id : {every::kEdit, every::kMultiLine, every::kList, every::kCombo, every::kButton}) {
    SCOPED_TRACE(id);
    system.focus(window, id);
    handler.heard.clear();
    system.press_key(QtWindowSystem::Key::Enter);
    EXPECT_EQ(handler.ids_of(N::Clicked), std::vector<int>{every::kOk});
  }
  EXPECT_EQ(text_of(window, every::kMultiLine), "0101");  // no line break went in

  window.set_enabled(every::kOk, false);  // a disabled default button: Enter does nothing
  handler.heard.clear();
  system.press_key(QtWindowSystem::Key::Enter);
  EXPECT_TRUE(handler.heard.empty());
}

TEST(QtKeyboard, EnterWithoutDefaultButtonSendsCommandOne) {
  static const ControlTemplate controls[] = {
      {ControlKind::Edit, 10, "", 4, 4, 60, 12, kStyleNone},
      {ControlKind::Button, 2, "Закрыть"_cp1251, 4, 20, 60, 14, kStyleNone},
  };
  static const DialogTemplate dialog = {901, "Без кнопки по умолчанию"_cp1251, 0, 0, 80, 40,
                                        "MS Sans Serif", 8, controls, 2};
  Recorder handler;
  Window& window = windows().open(dialog, handler);
  windows().focus(window, 10);
  handler.heard.clear();
  windows().press_key(QtWindowSystem::Key::Enter);
  EXPECT_EQ(handler.heard, (std::vector<Heard>{{1, N::Clicked}}));
  window.close(0);
}

TEST_F(QtNotifications, EscAndTheCloseBoxAskTheHandlerWhichDecides) {
  Recorder keeps_open(false);
  Window& stubborn = system.open(every_kind_template(), keeps_open);
  system.press_key(QtWindowSystem::Key::Escape);
  system.press_close_box(stubborn);
  EXPECT_EQ(keeps_open.heard, (std::vector<Heard>{{2, N::Clicked}, {2, N::Clicked}}));
  EXPECT_GT(system.client_rect(stubborn).width, 0);
  stubborn.set_text(every::kEdit, "still open");
  EXPECT_EQ(keeps_open.heard.size(), 3u);  // and still telling

  stubborn.close(5);
  keeps_open.heard.clear();
  stubborn.set_text(every::kEdit, "closed");  // a closed dialog tells nothing more
  EXPECT_TRUE(keeps_open.heard.empty());

  handler.heard.clear();
  system.press_close_box(window);  // this handler closes on 2
  EXPECT_EQ(handler.heard, (std::vector<Heard>{{2, N::Clicked}}));
}

TEST_F(QtNotifications, TabVisitsTheControlsInTemplateOrder) {
  system.focus(window, every::kEdit);
  std::vector<int> visited{system.focused_control(window)};
  for (int i = 0; i < 6; ++i) {
    system.press_key(QtWindowSystem::Key::Tab);
    visited.push_back(system.focused_control(window));
  }
  EXPECT_EQ(visited, (std::vector<int>{every::kEdit, every::kMultiLine, every::kList, every::kCombo,
                                       every::kDropDown, every::kCheck, every::kRadioA}));
  system.press_key(QtWindowSystem::Key::BackTab);
  EXPECT_EQ(system.focused_control(window), every::kCheck);
}

TEST(QtKeyboard, TheFirstControlHasTheFocusWhenADialogOpens) {
  Recorder handler;
  Window& window = windows().open(every_kind_template(), handler);
  EXPECT_EQ(windows().focused_control(window), every::kEdit);
  window.close(0);
}
