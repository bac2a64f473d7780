// What the Qt backend's tests share: the one window system of the test
// process, a handler that records what it hears, and a dialog with a control
// of every kind.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/cp1251.h"
#include "windowing/display_language.h"
#include "windowing/qt/qt_window_system.h"

namespace qt_test {

// The test name of a suite run in each display language.
inline std::string language_name(const testing::TestParamInfo<DisplayLanguage>& language) {
  return language.param == DisplayLanguage::English ? "English" : "Russian";
}

inline std::unique_ptr<QtWindowSystem>& the_system() {
  static std::unique_ptr<QtWindowSystem> system;
  return system;
}

// One window system for the whole test program, made at first use; every test
// opens dialogs of its own.
inline QtWindowSystem& windows() {
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  if (!the_system()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // CMake sets it; a direct run needs it too
    the_system() = std::make_unique<QtWindowSystem>(argc, argv);
  }
  return *the_system();
}

// Ends the window system after the last test, while the rest of the program is
// still whole, so that the toolkit frees what it holds.
class WindowSystemEnd : public testing::Environment {
 public:
  void TearDown() override { the_system().reset(); }
};
inline testing::Environment* const kWindowSystemEnd =
    testing::AddGlobalTestEnvironment(new WindowSystemEnd);

struct Heard {
  int id;
  Notification notification;
  bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
  static const char* const names[] = {"Clicked",     "SelectionChanged", "DoubleClicked",
                                      "TextChanged", "FocusGained",      "FocusLost"};
  return out << heard.id << ":" << names[static_cast<int>(heard.notification)];
}

// Records every command; closes the dialog on command 2 when told to, as the
// program's handlers do.
class Recorder : public DialogHandler {
 public:
  explicit Recorder(bool close_on_2 = true) : close_on_2_(close_on_2) {}
  void on_open(Window& window) override {
    if (opening) opening(window);
  }
  void on_command(Window& window, int id, Notification notification) override {
    heard.push_back({id, notification});
    if (on_heard) on_heard(window, id, notification);
    if (id == 2 && close_on_2_) window.close(2);
  }
  // What was heard of one kind of notification, by control.
  std::vector<int> ids_of(Notification notification) const {
    std::vector<int> ids;
    for (const Heard& h : heard)
      if (h.notification == notification) ids.push_back(h.id);
    return ids;
  }

  std::vector<Heard> heard;
  std::function<void(Window&)> opening;
  std::function<void(Window&, int, Notification)> on_heard;

 private:
  bool close_on_2_;
};

// Control numbers of the dialog with every kind of control.
namespace every {
inline constexpr int kOk = 1, kCancel = 2;
inline constexpr int kEdit = 10, kMultiLine = 11, kList = 12, kCombo = 13, kDropDown = 14;
inline constexpr int kCheck = 15, kRadioA = 16, kRadioB = 17, kRadioC = 18, kOtherRadio = 19;
inline constexpr int kButton = 20, kLabel = 21, kSecondEdit = 22;
}  // namespace every

inline const DialogTemplate& every_kind_template() {
  using K = ControlKind;
  static const ControlTemplate controls[] = {
      {K::Edit, every::kEdit, "", 4, 4, 100, 12, kStyleNone},
      {K::MultiLineEdit, every::kMultiLine, "", 4, 20, 100, 28, kStyleVScroll},
      {K::ListBox, every::kList, "", 4, 52, 100, 50, kStyleNotify | kStyleVScroll},
      {K::ComboBox, every::kCombo, "", 110, 4, 80, 60, kStyleSorted},
      {K::DropDownList, every::kDropDown, "", 110, 20, 80, 60, kStyleNone},
      {K::CheckBox, every::kCheck, "Флажок"_cp1251, 110, 36, 80, 10, kStyleNone},
      {K::RadioButton, every::kRadioA, "Один"_cp1251, 110, 50, 80, 10, kStyleGroupStart},
      {K::RadioButton, every::kRadioB, "Два"_cp1251, 110, 60, 80, 10, kStyleNone},
      {K::RadioButton, every::kRadioC, "Три"_cp1251, 110, 70, 80, 10, kStyleNone},
      {K::RadioButton, every::kOtherRadio, "Другая группа"_cp1251, 110, 80, 80, 10, kStyleGroupStart},
      {K::GroupBox, kNoControlId, "Рамка"_cp1251, 106, 44, 88, 50, kStyleNone},
      {K::Label, every::kLabel, "Надпись"_cp1251, 4, 106, 60, 8, kStyleNone},
      {K::Button, every::kButton, "Кнопка"_cp1251, 110, 98, 50, 14, kStyleNone},
      {K::Edit, every::kSecondEdit, "", 4, 118, 100, 12, kStyleNone},
      {K::DefaultButton, every::kOk, "OK", 200, 4, 50, 14, kStyleNone},
      {K::Button, every::kCancel, "Отмена"_cp1251, 200, 22, 50, 14, kStyleNone},
  };
  static const DialogTemplate dialog = {900, "Все виды"_cp1251, 0, 0, 256, 136, "MS Sans Serif", 8,
                                        controls, static_cast<int>(std::size(controls))};
  return dialog;
}

// A field's whole text, read through a buffer larger than any test text.
inline std::string text_of(Window& window, int id) {
  char buffer[8192];
  window.get_text(id, buffer, sizeof buffer);
  return buffer;
}

// A test with the every-kind dialog open; it closes when the test ends.
class EveryKindDialog : public testing::Test {
 protected:
  void TearDown() override { window.close(0); }
  QtWindowSystem& system = windows();
  Recorder handler;
  Window& window = system.open(every_kind_template(), handler);
};

}  // namespace qt_test
