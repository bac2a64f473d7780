// Protocols in the window: the log names the learned button's protocol, the
// main window the selected button's, the dialog makes a button from a
// protocol, and the virtual remote names what the LED sent.
#include <algorithm>
#include <string>
#include <vector>

#include "app/ac_buttons.h"
#include "app/virtual_remote.h"
#include "signal/timing.h"
#include "main_window_fixture.h"
#include "sim/sample_remotes.h"
#include "text/cp1251.h"

using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;
namespace pc = protocol_control;

namespace {

constexpr std::uint32_t kStartDelayUs = 20000;

// The main window's line, and the virtual remote's.
std::string protocol_label(const char* decoding) { return std::string("Протокол кнопки: "_cp1251) + decoding; }
std::string led_protocol_label(const char* decoding) { return std::string("Протокол: "_cp1251) + decoding; }

class ProtocolWindowTest : public MainWindowTest {
 protected:
  // The shipped settings, with the protocols shown or not.
  void use_shipped_settings(bool protocols) {
    std::string ini = read_file(source_path("config/vantrel.ini"));
    const std::string key = "Protocols=1\r\n";
    ASSERT_NE(ini.find(key), std::string::npos);
    if (!protocols) ini.erase(ini.find(key), key.size());
    write_file("vantrel.ini", ini);
  }

  // One capture from a fresh virtual clock, the sample held (nothing for nullptr); the log it leaves.
  std::string learn(const char* sample) {
    sim_configure(SimConfig{});
    if (sample != nullptr) sim_hold(*find_sample_button(sample), kStartDelayUs);
    window().click(control::kRead);
    EXPECT_TRUE(system_.pump_until([] { return !capture_running(); }));
    return window().text(control::kLog);
  }

  // The dialog that makes a button from a protocol, as a user fills it in;
  // returns the message it shows when it stays open (and is then cancelled).
  std::string add_from_protocol(const char* protocol, const std::vector<const char*>& values, const char* name) {
    std::string message;
    bool closed = false;
    system_.on_next_modal([&](HeadlessDialog& dialog) {
      const auto protocols = dialog.items(pc::kProtocol);
      const auto found = std::find(protocols.begin(), protocols.end(), protocol);
      ASSERT_NE(found, protocols.end()) << protocol;
      dialog.choose(pc::kProtocol, static_cast<int>(found - protocols.begin()));
      int slot = 0;
      for (const char* value : values) dialog.type(pc::kFirstParameterValue + slot++, value);
      dialog.type(pc::kName, name);
      dialog.click(pc::kOk);
      closed = !dialog.is_open();
      message = dialog.text(pc::kMessage);
    });
    window().click(control::kAddFromProtocol);
    return closed ? "" : message;
  }
};

}  // namespace

TEST_F(ProtocolWindowTest, TheLogNamesTheLearnedButtonsProtocolAfterTheAnalysisLines) {
  use_shipped_settings(true);
  open_main_window();
  struct Case {
    const char* sample;
    const char* protocol;
  };
  for (const Case& c : {Case{"nec-power", "NEC1 D=4 F=8"}, Case{"rc5-volume-up", "RC5 D=0 F=16"},
                        Case{"sony-mute", "Sony12 D=1 F=20"}}) {
    if (button_count() > 0) system_.answer_next_message(0);  // a remote of other clocks: the button's clocks
    const std::string log = learn(c.sample);
    const std::string last_line = "protocol: " + std::string(c.protocol) + "\r\n";
    ASSERT_GE(log.size(), last_line.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last_line.size()), last_line) << log;
    EXPECT_NE(log.find("Repeat-Key="), std::string::npos) << log;
  }
  // A capture that learns nothing names no protocol.
  EXPECT_EQ(learn(nullptr).find("protocol:"), std::string::npos);
}

TEST_F(ProtocolWindowTest, WithoutTheSettingTheLogTheWindowAndTheSettingsFileAreAsBefore) {
  use_shipped_settings(false);
  HeadlessDialog& w = open_main_window();
  const std::string without = learn("nec-power");
  EXPECT_EQ(w.text(control::kProtocol), "");
  EXPECT_EQ(read_file("vantrel.ini").find("Protocols"), std::string::npos) << "the capture saved the settings";
  settings.Protocols = 1;
  EXPECT_EQ(learn("nec-power"), without + "protocol: NEC1 D=4 F=8\r\n");
}

TEST_F(ProtocolWindowTest, TheSelectedButtonsProtocolStandsBesideItsCodeAndFollowsItsEdits) {
  use_shipped_settings(true);
  HeadlessDialog& w = open_main_window();
  learn("rc5-power");
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("RC5 D=0 F=12"));
  learn("rc5-mute");
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("RC5 D=0 F=13"));
  w.choose(control::kButtonList, 0);
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("RC5 D=0 F=12"));

  std::string code = w.text(control::kButtonCode);
  code[code.find('1', 10)] = '0';
  w.type(control::kButtonCode, code);
  // No protocol: what the code sends, in a few words (a bit turned breaks the bi-phase, and the copy follows).
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("unknown: irregular + 1 part"));
  w.type(control::kButtonCode, "");
  EXPECT_EQ(w.text(control::kProtocol), "");
}

// No protocol explains an air conditioner's press; its settings stand in the line instead.
TEST_F(ProtocolWindowTest, AnAirConditionersPressShowsItsSettingsBesideItsCode) {
  use_shipped_settings(true);
  HeadlessDialog& w = open_main_window();
  Remote made;
  auto state = ac::make_state(*ac::find_row("Coolix"), ac::Settings{{"mode", "cool"}, {"temp", "24"}, {"fan", "2"}});
  ASSERT_TRUE(state);
  ASSERT_TRUE(add_ac_button(made, "Cool", *state).ok());
  w.type(control::kFiller, made.filler);
  w.type(control::kDataClock, made.data_clock);
  w.type(control::kButtonCode, made.buttons[0].code);
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("ac: Coolix power=on mode=cool temp=24 fan=2"));
}

TEST_F(ProtocolWindowTest, TheDialogMakesAButtonFromAProtocolOrSaysWhyNot) {
  use_shipped_settings(true);
  HeadlessDialog& w = open_main_window();
  EXPECT_EQ(add_from_protocol("RC5", {"0", "12"}, "Power"), "");
  ASSERT_EQ(button_count(), 1);
  EXPECT_EQ(w.items(control::kButtonList), std::vector<std::string>{"Power"});
  EXPECT_EQ(w.list_selection(control::kButtonList), 0);
  EXPECT_EQ(w.text(control::kFiller), "36000.00");
  EXPECT_EQ(w.text(control::kDataClock), "1124.86");
  EXPECT_EQ(w.text(control::kPacketCount), "5");
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("RC5 D=0 F=12"));

  // A field left empty takes the parameter's default (T here).
  EXPECT_EQ(add_from_protocol("RC5", {"0", "16", ""}, "Громкость +"_cp1251), "");
  EXPECT_EQ(w.text(control::kProtocol), protocol_label("RC5 D=0 F=16"));

  struct Refused {
    const char* protocol;
    std::vector<const char*> values;
    const char* name;
    std::string message;
  };
  const Refused refused[] = {
      {"RC5", {"0", ""}, "Mute", "RC5: нужен параметр F (0..127)"_cp1251},
      {"RC5", {"0", "200"}, "Mute", "RC5: F=200 вне диапазона 0..127"_cp1251},
      {"RC5", {"0", "x"}, "Mute", std::string("F: ") + "нужно целое число"_cp1251},
      {"RC5", {"0", "13"}, "", "Введите название кнопки"_cp1251},
      {"NEC1", {"4", "", "8"}, "NEC",
       "DataClock пульта 1124.86 не подходит для NEC1 D=4 F=8, нужно 1773.05: "
       "все кнопки пульта играются при одном DataClock"_cp1251},
  };
  for (const Refused& r : refused) EXPECT_EQ(add_from_protocol(r.protocol, r.values, r.name), r.message);
  EXPECT_EQ(button_count(), 2);
}

// A row of more parameters than a row of the dialog's first screen had: every
// one has a field, and the sixteenth counts as much as the first.
TEST_F(ProtocolWindowTest, TheDialogHasAFieldForEveryParameterOfTheRowOfMost) {
  use_shipped_settings(true);
  HeadlessDialog& w = open_main_window();
  std::vector<std::string> values;
  for (int i = 0; i < 16; ++i) values.push_back(std::to_string(16 * i + 1));
  std::vector<const char*> typed;
  for (const std::string& value : values) typed.push_back(value.c_str());
  EXPECT_EQ(add_from_protocol("Fujitsu-128", typed, "All"), "");
  std::string expected = "Fujitsu-128";
  for (int i = 0; i < 16; ++i) expected += " A" + std::to_string(i) + "=" + values[static_cast<std::size_t>(i)];
  EXPECT_EQ(w.text(control::kProtocol), protocol_label(expected.c_str()));
}

// The air conditioners follow the protocols in the dialog: a field per
// setting, typed as the table names the values, the others at their defaults.
TEST_F(ProtocolWindowTest, TheDialogMakesAnAirConditionersPressFromItsSettings) {
  use_shipped_settings(true);
  HeadlessDialog& w = open_main_window();
  EXPECT_EQ(add_from_protocol("ac: Gree", {"", "heat", "22", "2"}, "Heat"), "");
  ASSERT_EQ(button_count(), 1);
  EXPECT_EQ(w.text(control::kPacketCount), "1");
  // The code field shows 511 of the code's characters; the line describes the code whole.
  EXPECT_EQ(w.text(control::kButtonCode).size(), 511u);
  EXPECT_EQ(w.text(control::kProtocol),
            protocol_label("ac: Gree power=on mode=heat temp=22 fan=2 swing=off sleep=off turbo=off light=on"));
  EXPECT_EQ(add_from_protocol("ac: Gree", {"", "boost"}, "Boost"), "Gree mode=boost: valid are auto|cool|dry|fan|heat");
  EXPECT_EQ(button_count(), 1);
}

TEST_F(ProtocolWindowTest, TheVirtualRemoteNamesWhatTheLedSent) {
  use_shipped_settings(true);
  VirtualRemoteHandler handler(SimConfig{}, nullptr);
  HeadlessDialog& remote = system_.open(kVirtualRemoteTemplate, handler);
  HeadlessDialog& w = open_main_window();
  add_from_protocol("Sony12", {"1", "21"}, "Power");
  w.type(control::kPacketCount, "3");
  w.click(control::kPlay);
  handler.tick(remote);
  EXPECT_EQ(remote.text(remote_control::kLedProtocol), led_protocol_label("Sony12 D=1 F=21"));
}

// A held button goes out as the remote sent it, the key and then its repeat
// frames, only with the adaptive analysis; without it every copy is the key.
TEST_F(ProtocolWindowTest, AHeldButtonIsPlayedAsTheKeyThenItsRepeatFrames) {
  struct Case {
    bool adaptive;
    std::vector<std::uint32_t> lead_spaces_ms;  // the space after each frame's lead mark, rounded
    const char* protocol;                       // as the virtual remote window reads the LED
  };
  const Case cases[] = {
      {true, {4, 2, 2, 2, 2}, "NEC1 D=4 F=8"},
      {false, {4, 4, 4, 4, 4}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adaptive ? "adaptive" : "plain");
    SetUp();
    std::string ini = read_file(source_path("config/vantrel.ini"));
    const std::string key = "Adaptive=1\r\n";
    ASSERT_NE(ini.find(key), std::string::npos);
    if (!c.adaptive) ini.erase(ini.find(key), key.size());
    write_file("vantrel.ini", ini);
    HeadlessSystem system;
    FileChooser chooser;
    MainWindowHandler handler(chooser);
    VirtualRemoteHandler remote_handler(SimConfig{}, nullptr);
    HeadlessDialog& remote = system.open(kVirtualRemoteTemplate, remote_handler);
    HeadlessDialog& w = system.open(kMainWindowTemplate, handler);
    // The learned NEC button with the repeat key of the sample remote, as the adaptive analysis keeps it.
    sim_configure(SimConfig{});
    sim_hold(*find_sample_button("nec-power"), kStartDelayUs);
    w.click(control::kRead);
    ASSERT_TRUE(system.pump_until([] { return !capture_running(); }));
    ASSERT_EQ(button_count(), 1);
    if (!c.adaptive) {
      // The plain analysis learns no repeat key: the adaptive one's is typed in.
      w.type(control::kRepeatCode, "1111111111111111000010000000000000000000000000000000000000000000000000000000000000"
                                   "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "00000000000000000000000000000000000");
    }
    ASSERT_NE(w.text(control::kRepeatCode).find('1'), std::string::npos);
    sim_led_clear();
    w.click(control::kPlay);
    TimingSequence sent;
    ASSERT_TRUE(sim_led_timings(sent));
    std::vector<std::uint32_t> lead_spaces;
    const auto entries = timing_entries(sent);
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
      if (i == 0 || entries[i - 1] > 20000) lead_spaces.push_back((entries[i + 1] + 500) / 1000);
    EXPECT_EQ(lead_spaces, c.lead_spaces_ms);
    remote_handler.tick(remote);
    if (c.protocol != nullptr) {
      EXPECT_EQ(remote.text(remote_control::kLedProtocol), led_protocol_label(c.protocol));
    }
    main_window = nullptr;
  }
}
