// The program's dialogs on screen, in Russian and in English: laid out in
// dialog units of the chosen font, every caption inside its control, and a PNG
// of each in <build>/screenshots for a person to look at (name.png in Russian,
// name_en.png in English).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/about_box.h"
#include "app/button_protocol.h"
#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/program_icon.h"
#include "app/protocol_button.h"
#include "app/protocol_dialog.h"
#include "app/settings_dialog.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "windowing/qt/qt_fixture.h"
#include "support/test_env.h"

using namespace qt_test;

namespace {

// A button made from the protocol of most parameters, so that the protocol
// line beside its code is as long as it gets, and says what the code sends.
const Remote& kaseikyo_remote() {
  static const Remote remote = [] {
    Remote made;
    samples_per_second = kOpeningSamplesPerSecond;  // as the window lays codes out when it opens
    ProtocolParameters given{};
    for (const auto& [name, value] : {std::pair{"D", 15}, {"S", 255}, {"F", 255}, {"E", 15}, {"M", 255}, {"N", 255}}) {
      std::snprintf(given.items[given.count].name, sizeof given.items[0].name, "%s", name);
      given.items[given.count++].value = value;
    }
    const Status added = add_protocol_button(made, "Power", "Kaseikyo", given);
    EXPECT_TRUE(added.ok()) << added.message();
    return made;
  }();
  return remote;
}

// The main window as it looks with a remote loaded and a capture logged.
void fill_main_window(Window& w) {
  const Remote& remote = kaseikyo_remote();
  w.set_text(control::kDeviceClass, "TV/Video");
  w.set_text(control::kManufacturer, "Sony");
  w.set_text(control::kModel, "RM-887 (пульт от телевизора)"_cp1251);
  w.set_text(control::kComment, "Записан с адаптера на COM1"_cp1251);
  for (const char* name : {"Power", "Громкость +"_cp1251, "Громкость -"_cp1251, "Канал +"_cp1251,
                           "Канал -"_cp1251, "Mute", "1", "2", "3", "New IR key"})
    w.list_add(control::kButtonList, name);
  for (const char* name : {"Power", "Mute", "Play", "Stop"}) w.list_add(control::kButtonName, name);
  w.list_select(control::kButtonList, 1);
  w.set_text(control::kButtonName, "Громкость +"_cp1251);
  const char* code = remote.buttons.empty() ? "" : remote.buttons[0].code.c_str();
  w.set_text(control::kButtonCode, code);
  w.set_text(control::kFiller, remote.filler.c_str());
  w.set_text(control::kDataClock, remote.data_clock.c_str());
  w.set_text(control::kPacketCount, remote.packet_count.c_str());
  w.set_text(control::kPrefix, remote.prefix.c_str());
  w.set_text(control::kSuffix, remote.suffix.c_str());
  w.set_text(control::kRepeatCode, remote.repeat_code.c_str());
  char protocol[kProtocolTextSize];
  describe_button_code(remote, code, protocol, sizeof protocol);
  w.set_text(control::kProtocol, ("Протокол кнопки: "_cp1251 + std::string(protocol)).c_str());
  w.set_text(control::kLog,
             "sampling...1048576 samples at 702345 samples/s\r\n"
             "processing...filler 37012 Hz, data clock 2314 bit/s\r\n"
             "got 4 keys\r\nkey: 1101000000010000\r\n");
}

void fill_virtual_remote(Window& w) {
  for (const char* name : {"NEC: Power", "NEC: Volume +", "RC-5: Power", "RC-5: Mute", "Sony SIRC: Power"})
    w.list_add(remote_control::kButtons, name);
  w.list_select(remote_control::kButtons, 0);
  w.set_text(remote_control::kLedMarks, "Меток: 34"_cp1251);
  w.set_text(remote_control::kLedLength, "Длина: 67500 мкс, 38.0 кГц"_cp1251);
  w.set_text(remote_control::kLedProtocol, "Протокол: NEC1 D=4 F=8"_cp1251);
}

// The protocol dialog with the protocol of most parameters picked, some typed
// and OK pressed too early, so that its message shows.
class FilledProtocolDialog : public DialogHandler {
 public:
  explicit FilledProtocolDialog(Window& remote_window) : dialog_(remote_window) {}
  void on_open(Window& w) override {
    dialog_.on_open(w);
    for (int i = 0; i < w.list_count(protocol_control::kProtocol); ++i) {
      char name[32];
      w.list_text(protocol_control::kProtocol, i, name, sizeof name);
      if (std::string(name) == "Fujitsu-128") w.list_select(protocol_control::kProtocol, i);
    }
    dialog_.on_command(w, protocol_control::kProtocol, Notification::SelectionChanged);
    w.set_text(protocol_control::kFirstParameterValue + 0, "5");
    w.set_text(protocol_control::kFirstParameterValue + 1, "255");
    w.set_text(protocol_control::kName, "Громкость +"_cp1251);
    dialog_.on_command(w, protocol_control::kOk, Notification::Clicked);
  }
  void on_command(Window& w, int id, Notification notification) override { dialog_.on_command(w, id, notification); }

 private:
  ProtocolButtonHandler dialog_;
};

class Filler : public DialogHandler {
 public:
  explicit Filler(std::function<void(Window&)> fill) : fill_(std::move(fill)) {}
  void on_open(Window& window) override { fill_(window); }
  void on_command(Window&, int, Notification) override {}

 private:
  std::function<void(Window&)> fill_;
};

std::string screenshot_path(const char* name) {
  const std::string folder = std::string(VANTREL_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  const char* language = display_language() == DisplayLanguage::English ? "_en" : "";
  return folder + "/" + name + language + ".png";
}

bool has_cyrillic(const std::string& utf8) {
  // U+0400..U+04FF are the UTF-8 sequences that begin with 0xD0..0xD3.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3) return true;
  return false;
}

// Opens the dialog, checks its layout (and in English that no Russian is left
// among the program's texts) and writes its picture.
void check_and_grab(const DialogTemplate& dialog, DialogHandler& handler, const char* name) {
  QtWindowSystem& system = windows();
  Window& window = system.open(dialog, handler);
  SCOPED_TRACE(system.dialog_font_name(window));
  EXPECT_EQ(system.captions_that_do_not_fit(window), std::vector<std::string>{});
  if (display_language() == DisplayLanguage::English) {
    for (const std::string& text : system.shown_program_texts(window))
      EXPECT_FALSE(has_cyrillic(text)) << "no English form for \"" << text << "\"";
  }
  const QtWindowSystem::PixelRect client = system.client_rect(window);
  EXPECT_EQ(client.width, system.pixels_x(window, dialog.width));
  EXPECT_EQ(client.height, system.pixels_y(window, dialog.height));
  const std::string path = screenshot_path(name);
  std::filesystem::remove(path);
  ASSERT_TRUE(system.grab_png(window, path.c_str()));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  window.close(0);
}

class QtScreenshots : public testing::TestWithParam<DisplayLanguage> {
 protected:
  void SetUp() override { set_display_language(GetParam(), kEnglishTexts); }
  void TearDown() override { set_display_language(DisplayLanguage::Russian, kEnglishTexts); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Languages, QtScreenshots,
                         testing::Values(DisplayLanguage::Russian, DisplayLanguage::English),
                         language_name);

TEST_P(QtScreenshots, MainWindow) {
  Filler handler(fill_main_window);
  check_and_grab(kMainWindowTemplate, handler, "main_window");
}

TEST_P(QtScreenshots, AboutBox) {
  register_program_icon();
  AboutBoxHandler handler;
  check_and_grab(kAboutTemplate, handler, "about_box");
  // The version, the licence and the project's home, in the language shown.
  Window& about = windows().open(kAboutTemplate, handler);
  const std::vector<std::string> texts = windows().shown_program_texts(about);
  const bool english = display_language() == DisplayLanguage::English;
  for (const char* text : {english ? "Vantrel version 0.4.4" : "Vantrel версия 0.4.4",
                           english ? "Licence: Expat (MIT)" : "Лицензия: Expat (MIT)",
                           english ? "© 2026 the Vantrel developers" : "© 2026 разработчики Vantrel",
                           "https://vantrel.example.invalid"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  about.close(0);
}

TEST_P(QtScreenshots, SettingsDialog) {
  reset_settings();
  settings.Address = 0x3F8;
  settings.RX = RX_DSR;
  settings.DTR = 2;
  settings.RTS = 3;
  settings.FillerFreqMin = 30000;
  settings.FillerFreqMax = 60000;
  settings.BaudMin = 300;
  settings.BaudMax = 4800;
  settings.PauseMin = 20;
  settings.RC5 = settings.Shortcut = settings.RLE = settings.PrefixSuffix = 1;
  settings.Mode = MODE_TTY;
  std::snprintf(settings.Device, sizeof settings.Device, "/dev/ttyS0");
  SettingsDialogHandler handler;
  check_and_grab(kSettingsTemplate, handler, "settings_dialog");
}

TEST_P(QtScreenshots, VirtualRemoteWindow) {
  Filler handler(fill_virtual_remote);
  check_and_grab(kVirtualRemoteTemplate, handler, "virtual_remote");
}

TEST_P(QtScreenshots, RemoteChoiceDialog) {
  Filler handler([](Window& w) {
    for (const char* name : {"tv_nec", "amp_rc5", "Пульт кондиционера"_cp1251}) w.list_add(choice_control::kRemotes, name);
    w.list_select(choice_control::kRemotes, 0);
  });
  check_and_grab(kRemoteChoiceTemplate, handler, "remote_choice");
}

TEST_P(QtScreenshots, ProtocolButtonDialog) {
  Filler main_handler(fill_main_window);
  Window& remote_window = windows().open(kMainWindowTemplate, main_handler);
  FilledProtocolDialog handler(remote_window);
  check_and_grab(kProtocolButtonTemplate, handler, "protocol_button_dialog");
  remote_window.close(0);
}

// The longest message the dialog shows, the protocol engine's in the window's language.
TEST_P(QtScreenshots, ProtocolButtonDialogWithItsLongestMessage) {
  Filler main_handler(fill_main_window);
  Window& remote_window = windows().open(kMainWindowTemplate, main_handler);
  ProtocolButtonHandler dialog(remote_window);
  Filler handler([&](Window& w) {
    dialog.on_open(w);
    w.set_text(protocol_control::kMessage,
               engine_message_in_russian("the remote's DataClock 1124.86 does not fit NEC1 D=4 F=8, which needs "
                                         "1773.05: a remote plays all its buttons at one DataClock")
                   .c_str());
  });
  check_and_grab(kProtocolButtonTemplate, handler, "protocol_button_message");
  remote_window.close(0);
}

TEST(QtLayout, ACaptionThatDoesNotFitIsReported) {
  using K = ControlKind;
  static const ControlTemplate controls[] = {
      {K::Button, 1002, "Считать с пульта"_cp1251, 4, 4, 30, 14, kStyleNone},
      {K::Label, kNoControlId, "Название текущей кнопки:"_cp1251, 4, 20, 40, 8, kStyleNone},
      {K::CheckBox, 1036, "Без заполнения"_cp1251, 4, 30, 40, 8, kStyleWrap},
      {K::GroupBox, kNoControlId, "Параметры DSP"_cp1251, 4, 40, 30, 20, kStyleNone},
      {K::Button, 1020, ">>", 50, 4, 15, 14, kStyleNone},  // fits
      {K::Edit, 1024, "", 50, 20, 40, 4, kStyleNone},       // too low for a line
      {K::Icon, kNoControlId, "999", 50, 40, 20, 20, kStyleNone},
  };
  static const DialogTemplate dialog = {902, "Тесно"_cp1251, 0, 0, 100, 64, "MS Sans Serif", 8,
                                        controls, static_cast<int>(std::size(controls))};
  Recorder handler;
  Window& window = windows().open(dialog, handler);
  const std::vector<std::string> misfits = windows().captions_that_do_not_fit(window);
  ASSERT_EQ(misfits.size(), 6u) << testing::PrintToString(misfits);
  EXPECT_NE(misfits[0].find("control 1002 \"Считать с пульта\""), std::string::npos) << misfits[0];
  EXPECT_NE(misfits[4].find("control 1024"), std::string::npos) << misfits[4];
  EXPECT_NE(misfits[5].find("icon 999"), std::string::npos) << misfits[5];

  // A caption set later is measured too.
  window.set_text(1020, "Переименовать"_cp1251);
  EXPECT_EQ(windows().captions_that_do_not_fit(window).size(), 7u);
  window.close(0);
}
