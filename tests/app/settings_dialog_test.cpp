// The settings dialog: what it shows, the address marks, OK and Cancel.
#include <gtest/gtest.h>

#include <string>

#include "app/dialog_templates.h"
#include "app/settings_dialog.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "sim/sim_adapter.h"
#include "storage/settings_file.h"
#include "support/test_env.h"
#include "text/cp1251.h"
#include "windowing/headless/headless.h"

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;
namespace sc = settings_control;

namespace {

// A settings file as save_settings writes it, with a TD that the TxD list lacks.
std::string settings_file(const std::string& address, const std::string& td) {
  return "[Options]\r\nCPUspeed=712000\r\nDisableInterrupts=1\r\n\r\n"
         "[Hardware]\r\nMode=COM\r\nAddress=" + address + "\r\nRX=CTS\r\nTD=" + td +
         "\r\nDTR=Signal\r\nRTS=InvertedSignal\r\nTxInverted=1\r\nNoFill=0\r\n\r\n"
         "[DSP]\r\nFillerFreqMin=30000\r\nFillerFreqMax=60000\r\nBaudMin=200\r\nBaudMax=5000\r\n"
         "PauseMin=14\r\n\r\n"
         "[Optimize]\r\nRC5=1\r\nShortcut=0\r\nFinalZeroes=1\r\nRLE=0\r\nRLE_Shortcut=1\r\n"
         "PrefixSuffix=0\r\n\r\n"
         "[HotButtons]\r\nPower\r\n" + std::string("Громкость+"_cp1251) + "\r\n\r\n";
}

class SettingsDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    main_window = nullptr;  // nothing to log into
    reset_settings();
    install_simulated_adapter();
    sim_configure(SimConfig{});
    set_settings_directory(scratch_dir().c_str());
  }

  HeadlessDialog& open_with(const std::string& file) {
    write_file("vantrel.ini", file);
    load_settings();
    return system_.open(kSettingsTemplate, handler_);
  }


  HeadlessSystem system_;
  SettingsDialogHandler handler_;
};

}  // namespace

TEST_F(SettingsDialogTest, OpeningShowsTheRecord) {
  HeadlessDialog& d = open_with(settings_file("3f8", "-12"));
  EXPECT_EQ(d.items(sc::kRx), (std::vector<std::string>{"DCD", "DSR", "CTS", "RI"}));
  EXPECT_EQ(d.items(sc::kTd), (std::vector<std::string>{"-12v"}));
  const std::vector<std::string> modes{"-12v", "+12v", "Сигнал"_cp1251, "Инв. сигнал"_cp1251};
  EXPECT_EQ(d.items(sc::kDtr), modes);
  EXPECT_EQ(d.items(sc::kRts), modes);
  EXPECT_EQ(d.list_selection(sc::kRx), 2);
  EXPECT_EQ(d.list_selection(sc::kTd), 0);
  EXPECT_EQ(d.text(sc::kDtr), "Сигнал"_cp1251);
  EXPECT_EQ(d.text(sc::kRts), "Инв. сигнал"_cp1251);
  EXPECT_FALSE(d.is_checked(sc::kNoFill));
  EXPECT_TRUE(d.is_checked(sc::kDisableInterrupts));
  EXPECT_EQ(d.text(sc::kFillerFreqMin), "30000");
  EXPECT_EQ(d.text(sc::kFillerFreqMax), "60000");
  EXPECT_EQ(d.text(sc::kBaudMin), "200");
  EXPECT_EQ(d.text(sc::kBaudMax), "5000");
  EXPECT_EQ(d.text(sc::kPauseMin), "14");
  EXPECT_TRUE(d.is_checked(sc::kRc5));
  EXPECT_FALSE(d.is_checked(sc::kShortcut));
  EXPECT_TRUE(d.is_checked(sc::kFinalZeroes));
  EXPECT_FALSE(d.is_checked(sc::kRle));
  EXPECT_TRUE(d.is_checked(sc::kRleShortcut));
  EXPECT_FALSE(d.is_checked(sc::kPrefixSuffix));
}

TEST_F(SettingsDialogTest, TheAddressPicksItsRadioMark) {
  struct Case {
    std::string stored;
    std::string shown;
    int marked;
  };
  const Case cases[] = {
      {"3f8", "3f8", sc::kCom1},
      {"2f8", "2f8", sc::kCom2},
      {"378", "378", sc::kOtherAddress},
      {"0", "0", sc::kOtherAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    HeadlessDialog& d = open_with(settings_file(c.stored, "-12"));
    EXPECT_EQ(d.text(sc::kAddress), c.shown);
    for (int radio : {sc::kCom1, sc::kCom2, sc::kOtherAddress})
      EXPECT_EQ(d.is_checked(radio), radio == c.marked) << radio;
  }
}

TEST_F(SettingsDialogTest, TypingAnAddressMovesTheMarkButNotTheRecord) {
  struct Case {
    const char* typed;
    int marked;
  };
  const Case cases[] = {
      {"3F8", sc::kCom1},      {"0x2f8", sc::kCom2},   {"0X3f8", sc::kCom1},
      {"  2f8", sc::kCom2},    {"2f8 x", sc::kCom2},   {"", sc::kOtherAddress},
      {"zz", sc::kOtherAddress}, {"0x", sc::kOtherAddress}, {"3f80", sc::kOtherAddress},
      {"fffffffff3f8", sc::kOtherAddress},
  };
  HeadlessDialog& d = open_with(settings_file("378", "-12"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    d.type(sc::kAddress, c.typed);
    for (int radio : {sc::kCom1, sc::kCom2, sc::kOtherAddress})
      EXPECT_EQ(d.is_checked(radio), radio == c.marked) << radio;
    EXPECT_EQ(settings.Address, 0x378);
  }
  // Focus changes are notifications of the field too.
  d.type(sc::kAddress, "2f8");
  d.click(sc::kOtherAddress);
  d.blur(sc::kAddress);
  EXPECT_TRUE(d.is_checked(sc::kCom2));
}

TEST_F(SettingsDialogTest, Com1ThenCancelKeepsTheAddressForTheRunOnly) {
  const std::string file = settings_file("2f8", "-12");
  HeadlessDialog& d = open_with(file);
  line_masks = LineMasks{0xAA, 0xAA, 0xAA};
  d.click(sc::kCom1);
  EXPECT_EQ(settings.Address, 0x3F8);
  EXPECT_EQ(d.text(sc::kAddress), "3f8");
  EXPECT_TRUE(d.is_checked(sc::kCom1));
  d.click(sc::kCom2);
  EXPECT_EQ(settings.Address, 0x2F8);
  d.click(sc::kCom1);
  d.type(sc::kFillerFreqMin, "1");
  d.press_escape();
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(d.result(), sc::kCancel);
  EXPECT_EQ(settings.Address, 0x3F8);
  EXPECT_EQ(settings.FillerFreqMin, 30000);
  EXPECT_EQ(read_file("vantrel.ini"), file);
  EXPECT_EQ(line_masks.rx_mask, 0xAA);
}

TEST_F(SettingsDialogTest, OkWithoutChangeRewritesTheFileExceptAnUnlistedTd) {
  HeadlessDialog& d = open_with(settings_file("3f8", "+12"));
  EXPECT_EQ(d.list_selection(sc::kTd), -1);
  d.press_enter();
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(d.result(), sc::kOk);
  EXPECT_EQ(settings.TD, -1);
  EXPECT_EQ(read_file("vantrel.ini"), settings_file("3f8", ""));
}

TEST_F(SettingsDialogTest, OkStoresEveryControlInItsField) {
  HeadlessDialog& d = open_with(settings_file("3f8", "-12"));
  line_masks = LineMasks{0, 0, 0};
  d.type(sc::kAddress, "0x2E8");
  d.choose(sc::kRx, 1);
  d.choose(sc::kDtr, 1);
  d.choose(sc::kRts, 2);
  for (int box : {sc::kNoFill, sc::kDisableInterrupts, sc::kRc5, sc::kShortcut, sc::kFinalZeroes,
                  sc::kRle, sc::kRleShortcut, sc::kPrefixSuffix, sc::kAdaptive})
    d.click(box);
  d.type(sc::kFillerFreqMin, "30000.5");
  d.type(sc::kFillerFreqMax, " 61000");
  d.type(sc::kBaudMin, "kHz");
  d.type(sc::kBaudMax, "4000");
  d.type(sc::kPauseMin, "9");
  d.press_enter();

  EXPECT_EQ(settings.Address, 0x2E8);
  EXPECT_EQ(settings.RX, 1);
  EXPECT_EQ(settings.TD, 0);
  EXPECT_EQ(settings.DTR, 1);
  EXPECT_EQ(settings.RTS, 2);
  EXPECT_EQ(settings.NoFill, 1);
  EXPECT_EQ(settings.DisableInterrupts, 0);
  EXPECT_EQ(settings.FillerFreqMin, 30000);
  EXPECT_EQ(settings.FillerFreqMax, 61000);
  EXPECT_EQ(settings.BaudMin, 0);
  EXPECT_EQ(settings.BaudMax, 4000);
  EXPECT_EQ(settings.PauseMin, 9);
  EXPECT_EQ(settings.RC5, 0);
  EXPECT_EQ(settings.Shortcut, 1);
  EXPECT_EQ(settings.FinalZeroes, 0);
  EXPECT_EQ(settings.RLE, 1);
  EXPECT_EQ(settings.RLE_Shortcut, 0);
  EXPECT_EQ(settings.PrefixSuffix, 1);
  EXPECT_EQ(settings.Adaptive, 1);
  // Fields without a control stay as loaded.
  EXPECT_EQ(settings.CPUspeed, 712000);
  EXPECT_EQ(settings.TxInverted, 1);
  EXPECT_EQ(settings.HotButtons.count, 2);
  // DSR, DTR held asserted, RTS switched.
  EXPECT_EQ(line_masks.rx_mask, 0x20);
  EXPECT_EQ(line_masks.mcr_idle, 0x01);
  EXPECT_EQ(line_masks.mcr_toggle, 0x02);
  const std::string saved = read_file("vantrel.ini");
  EXPECT_NE(saved.find("Address=2e8\r\n"), std::string::npos);
  EXPECT_NE(saved.find("FillerFreqMin=30000\r\n"), std::string::npos);
  EXPECT_NE(saved.find("PauseMin=9\r\nAdaptive=1\r\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, OkWithAnAddressThatIsNoNumberKeepsTheAddress) {
  HeadlessDialog& d = open_with(settings_file("2f8", "-12"));
  d.type(sc::kAddress, "port");
  d.press_enter();
  EXPECT_EQ(settings.Address, 0x2F8);
}

TEST_F(SettingsDialogTest, OtherControlsOnlyChangeTheirOwnMarks) {
  HeadlessDialog& d = open_with(settings_file("3f8", "-12"));
  d.click(sc::kOtherAddress);
  d.click(sc::kRc5);
  d.choose(sc::kRx, 3);
  EXPECT_TRUE(d.is_open());
  EXPECT_EQ(settings.Address, 0x3F8);
  EXPECT_EQ(settings.RC5, 1);
  EXPECT_EQ(settings.RX, 2);
  EXPECT_EQ(d.text(sc::kAddress), "3f8");
}

TEST_F(SettingsDialogTest, TheConnectionAndItsDeviceAreShownAndStored) {
  std::string file = settings_file("3f8", "-12");
  file.replace(file.find("Mode=COM\r\n"), 10, "Mode=LIRC\r\nDevice=/dev/lirc0\r\n");
  HeadlessDialog& d = open_with(file);
  EXPECT_EQ(d.items(sc::kConnection),
            (std::vector<std::string>{"Порт по адресу"_cp1251, "Драйвер tty"_cp1251, "Устройство LIRC"_cp1251}));
  EXPECT_EQ(d.list_selection(sc::kConnection), MODE_LIRC);
  EXPECT_EQ(d.text(sc::kDevicePath), "/dev/lirc0");
  EXPECT_TRUE(d.is_enabled(sc::kDevicePath));
  d.choose(sc::kConnection, MODE_COM);
  EXPECT_FALSE(d.is_enabled(sc::kDevicePath)) << "the port's registers need no device";
  d.choose(sc::kConnection, MODE_TTY);
  EXPECT_TRUE(d.is_enabled(sc::kDevicePath));
  // A line break would put a line of its own into the settings file.
  d.type(sc::kDevicePath, " /dev/ttyUSB0\r\nCPUspeed=5");
  d.press_enter();
  EXPECT_EQ(settings.Mode, MODE_TTY);
  EXPECT_STREQ(settings.Device, "/dev/ttyUSB0");
  const std::string saved = read_file("vantrel.ini");
  EXPECT_NE(saved.find("[Hardware]\r\nMode=TTY\r\nDevice=/dev/ttyUSB0\r\nAddress=3f8\r\n"), std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("CPUspeed=5"), std::string::npos) << saved;
}

TEST_F(SettingsDialogTest, TheDeviceFieldHintsAtADeviceOfTheKindChosen) {
  HeadlessDialog& d = open_with(settings_file("3f8", "-12"));
  const struct {
    int mode;
    std::string hint;
  } cases[] = {
      {MODE_TTY, "например, /dev/ttyS0 или /dev/ttyUSB0"_cp1251},
      {MODE_LIRC, "например, /dev/lirc0"_cp1251},
      {MODE_COM, ""},
  };
  for (const auto& c : cases) {
    d.choose(sc::kConnection, c.mode);
    EXPECT_EQ(d.hint(sc::kDevicePath), c.hint) << c.mode;
  }
}

// The protocol line and the language have their rows; a file without the keys
// keeps its bytes when they are left as they are.
TEST_F(SettingsDialogTest, ProtocolsAndLanguageAreShownAndStored) {
  struct Case {
    const char* options;  // the [Options] lines added to the file
    const char* dsp;      // the [DSP] lines added
    int language_shown;
    bool protocols_shown;
    int language_chosen;  // -1: left alone
    bool protocols_chosen;
    std::string language_saved, protocols_saved;  // the lines the saved file has, "" for none
  };
  const Case cases[] = {
      {"", "", 0, false, -1, false, "", ""},
      {"Language=en\r\n", "Protocols=1\r\n", 2, true, -1, true, "Language=en\r\n", "Protocols=1\r\n"},
      {"Language=EN\r\n", "", 2, false, -1, false, "Language=EN\r\n", ""},  // as the user wrote it
      {"Language=de\r\n", "", 0, false, -1, false, "Language=de\r\n", ""},
      {"", "", 0, false, 1, true, "Language=ru\r\n", "Protocols=1\r\n"},
      {"Language=ru\r\n", "Protocols=1\r\n", 1, true, 0, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + c.dsp);
    reset_settings();
    std::string file = settings_file("3f8", "-12");
    file.insert(file.find("\r\n\r\n[Hardware]") + 2, c.options);
    file.insert(file.find("\r\n\r\n[Optimize]") + 2, c.dsp);
    HeadlessSystem system;
    SettingsDialogHandler handler;
    write_file("vantrel.ini", file);
    load_settings();
    HeadlessDialog& d = system.open(kSettingsTemplate, handler);
    EXPECT_EQ(d.items(sc::kLanguage), (std::vector<std::string>{"По системе"_cp1251, "Русский"_cp1251, "English"}));
    EXPECT_EQ(d.list_selection(sc::kLanguage), c.language_shown);
    EXPECT_EQ(d.is_checked(sc::kProtocols), c.protocols_shown);
    if (c.language_chosen >= 0) d.choose(sc::kLanguage, c.language_chosen);
    if (c.protocols_chosen != c.protocols_shown) d.click(sc::kProtocols);
    d.press_enter();
    const std::string saved = read_file("vantrel.ini");
    EXPECT_EQ(saved.find("Language=") != std::string::npos, !c.language_saved.empty()) << saved;
    if (!c.language_saved.empty()) {
      EXPECT_NE(saved.find(c.language_saved), std::string::npos) << saved;
    }
    EXPECT_EQ(saved.find("Protocols=") != std::string::npos, !c.protocols_saved.empty()) << saved;
    if (c.options[0] == '\0' && c.dsp[0] == '\0' && c.language_chosen < 0) {
      EXPECT_EQ(saved, settings_file("3f8", "-12"));
    }
  }
}
