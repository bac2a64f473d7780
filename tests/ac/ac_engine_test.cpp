#include "ac/ac_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ac/real_captures.h"
#include "signal/signal.h"

namespace {

using ac::Row;
using ac::Setting;
using ac::Settings;
using ac::State;

const Row& row(const char* name) {
  const Row* found = ac::find_row(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// The press with every duration moved by up to `share` of itself, as a
// receiver and the remote's own clock do.
Signal jittered(const Signal& clean, double share, unsigned seed) {
  Signal out = clean;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> spread(-share, share);
  for (std::uint32_t i = 0; i < out.intro.count(); ++i)
    out.intro.durations_us[i] = static_cast<std::uint32_t>(out.intro.durations_us[i] * (1.0 + spread(random)));
  return out;
}

std::string value_of(const Settings& settings, const std::string& field) {
  for (const Setting& s : settings)
    if (s.field == field) return s.value;
  return "(none)";
}

// The values a field takes, as a user types them.
std::vector<std::string> values_of(const Row& r, const ac::Field& field) {
  for (const ac::FieldInfo& info : ac::field_infos(r))
    if (info.name == field.name) return ac::field_values(info);
  return {};
}

std::string bytes_text(const State& state) {
  std::string text;
  char hex[4];
  for (int i = 0; i < state.length; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", state.bytes[i]);
    text += hex;
  }
  return text;
}

// Whether a value among settings (a mode, power off) sends fixed bits where
// field goes (a temperature in dry mode), so that the field is not read.
bool fixed_by_another(const Row& r, const Settings& settings, const std::string& field) {
  const ac::Field* fixed = nullptr;
  for (const ac::Field& f : r.fields)
    if (f.name == field) fixed = &f;
  if (!fixed) return false;
  for (const ac::Field& f : r.fields) {
    if (&f == fixed) continue;
    for (const ac::Value& v : f.values)
      if (v.name == value_of(settings, std::string(f.name)) &&
          std::any_of(v.fixes.begin(), v.fixes.end(), [&](const ac::Fixed& x) {
            return x.mask != 0 && x.byte == fixed->byte && (x.mask & fixed->mask) != 0;
          }))
        return true;
  }
  return false;
}

class EveryRow : public ::testing::TestWithParam<int> {
 protected:
  const Row& the_row() const { return ac::ac_rows()[GetParam()]; }
};

// Every field fits the state and its mask, and no field shares bits with a
// check, so that setting one never spoils another.
TEST_P(EveryRow, FieldsFitTheirBitsAndLeaveTheChecksAlone) {
  const Row& r = the_row();
  int bits = 0;
  for (auto b : r.frame.part_bits) bits += b;
  EXPECT_EQ((bits + 7) / 8, r.length);
  std::array<std::uint8_t, ac::kMaxStateBytes> check_bits{};
  for (const ac::Checksum& c : r.checks) {
    if (c.kind == ac::Check::None) continue;
    if (c.kind == ac::Check::InvertedCopy) {
      for (int i = c.first + 1; i <= c.last; i += 2) check_bits[i] = 0xFF;
      continue;
    }
    check_bits[c.byte] |= c.mask;
    if (c.mask2) check_bits[c.byte2] |= c.mask2;
  }
  for (const ac::Field& f : r.fields) {
    if (f.mask == 0) {
      EXPECT_FALSE(r.off_state.empty()) << f.name;
      continue;
    }
    EXPECT_LT(f.byte, r.length) << f.name;
    EXPECT_EQ(check_bits[f.byte] & f.mask, 0) << f.name;
    if (f.mask2) {
      EXPECT_LT(f.byte2, r.length) << f.name;
      EXPECT_EQ(check_bits[f.byte2] & f.mask2, 0) << f.name;
    }
    const int top = (1 << (__builtin_popcount(f.mask) + __builtin_popcount(f.mask2))) - 1;
    for (const ac::Value& v : f.values) {
      EXPECT_LE(v.code, top) << f.name << "=" << v.name;
      for (const ac::Fixed& fixed : v.fixes) {
        if (fixed.mask == 0) continue;
        EXPECT_LT(fixed.byte, r.length) << f.name << "=" << v.name;
        EXPECT_EQ(check_bits[fixed.byte] & fixed.mask, 0) << f.name << "=" << v.name;
        EXPECT_LE(fixed.code, (1 << __builtin_popcount(fixed.mask)) - 1) << f.name << "=" << v.name;
      }
    }
    if (f.minutes) {
      EXPECT_LE(24 * 60 / f.minutes - 1, top) << f.name;
    } else if (f.values.empty()) {
      EXPECT_GE(f.min * f.scale + f.bias, 0) << f.name;
      EXPECT_LE(f.max * f.scale + f.bias, top) << f.name;
    }
  }
}

// Every combination of power, mode, temperature and fan, made into a press,
// moved about as a receiver would, reads back as the same settings.
TEST_P(EveryRow, EveryMainCombinationReadsBackAsItWasMade) {
  const Row& r = the_row();
  std::vector<const ac::Field*> main;
  for (const ac::Field& f : r.fields)
    if (f.name == "power" || f.name == "mode" || f.name == "temp" || f.name == "fan") main.push_back(&f);
  std::vector<std::size_t> at(main.size(), 0);
  int presses = 0;
  Signal press;
  while (true) {
    Settings settings;
    for (std::size_t i = 0; i < main.size(); ++i)
      settings.push_back({std::string(main[i]->name), values_of(r, *main[i])[at[i]]});
    auto state = ac::make_state(r, settings);
    ASSERT_TRUE(state) << state.message();
    ASSERT_TRUE(ac::render(*state, press).ok());
    auto reading = ac::read_press(jittered(press, 0.08, static_cast<unsigned>(presses)));
    ASSERT_TRUE(reading) << reading.message();
    ASSERT_EQ(reading->state.row, &r) << bytes_text(*state);
    EXPECT_TRUE(reading->checksum_ok) << reading->checksum_failure;
    const bool off_press = state->off;
    for (const Setting& s : settings) {
      if (off_press && s.field != "power") continue;  // an "off" press of its own carries nothing else
      if (fixed_by_another(r, settings, s.field)) {
        ASSERT_EQ(value_of(reading->settings, s.field), "(none)") << ac::ac_line(*reading);
        continue;
      }
      ASSERT_EQ(value_of(reading->settings, s.field), s.value) << ac::ac_line(*reading);
    }
    ++presses;
    std::size_t i = 0;
    while (i < at.size() && ++at[i] == values_of(r, *main[i]).size()) at[i++] = 0;
    if (i == at.size()) break;
  }
  EXPECT_GT(presses, 1);
}

INSTANTIATE_TEST_SUITE_P(AcTable, EveryRow, ::testing::Range(0, static_cast<int>(ac::ac_rows().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(ac::ac_rows()[param.param].name);
                         });

// State bytes that real remotes sent, as their sources decoded them, read as
// the settings those sources state. Each press is made from the bytes with
// the row's timing, so the checks of the row meet bytes it did not compute.
struct PublishedState {
  const char* row;
  std::vector<std::uint8_t> bytes;
  const char* line;
};

TEST(AcPublishedCaptures, ReadAsTheirSourcesState) {
  const PublishedState cases[] = {
      // crankyoldgit/IRremoteESP8266 issue 689, test/ir_Daikin_test.cpp (Daikin216 RealExample):
      // "Power: Off, Mode: 0 (Auto), Temp: 19C, Fan: 10 (Auto), Swing: Off".
      {"Daikin216",
       {0x11, 0xDA, 0x27, 0xF0, 0x00, 0x00, 0x00, 0x02, 0x11, 0xDA, 0x27, 0x00, 0x00, 0x00,
        0x26, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x98},
       "ac: Daikin216 power=off mode=auto temp=19 fan=auto swing=off swingh=off turbo=off"},
      // crankyoldgit/IRremoteESP8266 test/ir_Hitachi_test.cpp (HitachiAc424 RealExample), "On Auto Cool 23".
      {"Hitachi",
       {0x01, 0x10, 0x00, 0x40, 0xBF, 0xFF, 0x00, 0xCC, 0x33, 0x92, 0x6D, 0x13, 0xEC, 0x5C, 0xA3, 0x00, 0xFF, 0x00,
        0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x53, 0xAC, 0xF1, 0x0E, 0x00, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x03,
        0xFC, 0x01, 0xFE, 0x88, 0x77, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
       "ac: Hitachi power=on mode=cool temp=23 fan=auto"},
      // crankyoldgit/IRremoteESP8266 issue 485, test/ir_Haier_test.cpp (YRW02 RealExample): "Power: On,
      // Mode: 1 (Cool), Temp: 17C, Fan: 1 (High), Swing: 2 (Middle), Sleep: Off, Health: On".
      {"Haier",
       {0xA6, 0x12, 0x00, 0x02, 0x40, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x05, 0x3F},
       "ac: Haier power=on mode=cool temp=17 fan=3 swing=middle health=on sleep=off"},
      // r45635/HVAC-IR-Control, the known good frame: on (byte 6 0x20), hot (0x08), 16 + 6 C,
      // fan speed 5, vane auto (0x40).
      {"Mitsubishi",
       {0x23, 0xCB, 0x26, 0x01, 0x00, 0x20, 0x08, 0x06, 0x30, 0x45, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},
       "ac: Mitsubishi power=on mode=heat temp=22 fan=5 swing=off timer=none"},
      // mdimai666/NodeMcu_AC_IR_WebControl cmds.js, codes of a real remote with their labels:
      // B2BFB0 "MODE COOL 30 FAN AUTO", B21FB4 "MODE DRY 30 FAN AUTO", B21F48 "TEMP 24 AUTO MODE",
      // B29FE4 "FAN - LOW TEMP 30" (the fan mode: the dry mode's code with 0xE as its temperature).
      {"Coolix", {0xB2, 0x4D, 0xBF, 0x40, 0xB0, 0x4F}, "ac: Coolix power=on mode=cool temp=30 fan=auto"},
      {"Coolix", {0xB2, 0x4D, 0x1F, 0xE0, 0xB4, 0x4B}, "ac: Coolix power=on mode=dry temp=30 fan=auto"},
      {"Coolix", {0xB2, 0x4D, 0x1F, 0xE0, 0x48, 0xB7}, "ac: Coolix power=on mode=auto temp=24 fan=auto"},
      {"Coolix", {0xB2, 0x4D, 0x9F, 0x60, 0xE4, 0x1B}, "ac: Coolix power=on mode=fan fan=1"},
      // crankyoldgit/IRremoteESP8266 test/ir_Fujitsu_test.cpp (GetRawDefault): "Power: On, Mode: 1 (Cool),
      // Temp: 24C, Fan: 1 (High), Swing: 3 (Swing(V)+Swing(H))", with the turn-on command.
      {"Fujitsu",
       {0x14, 0x63, 0x00, 0x10, 0x10, 0xFE, 0x09, 0x30, 0x81, 0x01, 0x31, 0x00, 0x00, 0x00, 0x20, 0xFD},
       "ac: Fujitsu power=on mode=cool temp=24 fan=3 swing=both"},
      // crankyoldgit/IRremoteESP8266 issue 726, an AR-RCE1C remote: "Model: 1 (ARRAH2E), Power: On, Mode: 0
      // (AUTO), Temp: 23C, Fan: 0 (AUTO), Swing: Off"; issue 1455, an AR-REW4E remote's "Power Off".
      {"Fujitsu",
       {0x14, 0x63, 0x00, 0x10, 0x10, 0xFE, 0x09, 0x30, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40},
       "ac: Fujitsu power=on mode=auto temp=23 fan=auto swing=off"},
      {"Fujitsu", {0x14, 0x63, 0x00, 0x10, 0x10, 0x02, 0xFD}, "ac: Fujitsu power=off"},
      // crankyoldgit/IRremoteESP8266 src/ir_Coolix.h: 0xB2BFC8 is "On, 25C, Mode: Auto, Fan: Auto",
      // 0xB27BE0 is "off".
      {"Coolix", {0xB2, 0x4D, 0xBF, 0x40, 0xC8, 0x37}, "ac: Coolix power=on mode=auto temp=25 fan=auto"},
      {"Coolix", {0xB2, 0x4D, 0x7B, 0x84, 0xE0, 0x1F}, "ac: Coolix power=off"},
      // crankyoldgit/IRremoteESP8266 src/ir_LG.h: 0x88C0051 is the "off" command.
      {"LG", {0x88, 0xC0, 0x05, 0x10}, "ac: LG power=off mode=cool fan=auto"},
      // crankyoldgit/IRremoteESP8266 issue 814 (test/ir_Gree_test.cpp, Issue814Power): a YBOFB remote's
      // "Power: On, Mode: 1 (Cool), Temp: 23C, Fan: 1 (Low), Light: On, Swing(V) Mode: Auto" and its "off".
      {"Gree",
       {0x59, 0x07, 0x20, 0x50, 0x01, 0x20, 0x00, 0xC0},
       "ac: Gree power=on mode=cool temp=23 fan=1 swing=on sleep=off turbo=off light=on"},
      {"Gree",
       {0x51, 0x07, 0x20, 0x50, 0x01, 0x20, 0x00, 0x40},
       "ac: Gree power=off mode=cool temp=23 fan=1 swing=on sleep=off turbo=off light=on"},
      // crankyoldgit/IRremoteESP8266 issue 525 (test/ir_Panasonic_test.cpp, RealExample and SyntheticExample):
      // "Power: Off, Mode: 3 (Cool), Temp: 25C, Fan: 7 (Auto), Swing(V): 15 (Auto), Quiet: Off, Powerful: Off".
      {"Panasonic",
       {0x02, 0x20, 0xE0, 0x04, 0x00, 0x00, 0x00, 0x06, 0x02, 0x20, 0xE0, 0x04, 0x00, 0x30,
        0x32, 0x80, 0xAF, 0x00, 0x00, 0x06, 0x60, 0x00, 0x00, 0x80, 0x00, 0x06, 0x83},
       "ac: Panasonic power=off mode=cool temp=25 fan=auto swing=auto quiet=off turbo=off"},
      // crankyoldgit/IRremoteESP8266 examples (IRsendDemo): "Samsung A/C state captured from
      // IRrecvDumpV2", which home-automation sketches keep as the "AcOn" press; beyond "on" its source
      // names no settings, so its two section checks are what it proves.
      {"Samsung",
       {0x02, 0x92, 0x0F, 0x00, 0x00, 0x00, 0xF0, 0x01, 0xE2, 0xFE, 0x71, 0x40, 0x11, 0xF0},
       "ac: Samsung power=on mode=cool temp=20 fan=auto swing=off"},
      // crankyoldgit/IRremoteESP8266 issue 814: a Kelvinator remote's "Power: On, Mode: 1 (COOL), Temp: 20C,
      // Fan: 5 (MAX), Turbo: Off, ..., Light: On, Swing (Horizontal): On, Swing (Vertical): On"; issue 382: "Power: On,
      // Mode: 1 (COOL), Temp: 23C, Fan: 0 (AUTO),
      // Turbo: Off, ..., IonFilter: On, Light: On, Swing (Horizontal): Off, Swing (Vertical): On".
      {"Kelvinator",
       {0x79, 0x04, 0x20, 0x50, 0x11, 0x00, 0x00, 0x80, 0x79, 0x04, 0x20, 0x70, 0x00, 0x00, 0x50, 0xC0},
       "ac: Kelvinator power=on mode=cool temp=20 fan=5 swing=on turbo=off light=on"},
      {"Kelvinator",
       {0x49, 0x87, 0x62, 0x50, 0x07, 0x20, 0x00, 0xE0, 0x49, 0x87, 0x62, 0x60, 0x00, 0x78, 0x07, 0x31},
       "ac: Kelvinator power=on mode=cool temp=23 fan=auto swing=on turbo=off light=on"},
      // crankyoldgit/IRremoteESP8266 test/ir_Toshiba_test.cpp (SyntheticExample): "Power: On, Mode: 0 (Auto),
      // Temp: 17C, Fan: 0 (Auto)".
      {"Toshiba",
       {0xF2, 0x0D, 0x03, 0xFC, 0x01, 0x00, 0x00, 0x00, 0x01},
       "ac: Toshiba power=on mode=auto temp=17 fan=auto"},
  };
  for (const PublishedState& c : cases) {
    SCOPED_TRACE(c.line);
    State state;
    state.row = &row(c.row);
    state.length = static_cast<int>(c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), state.bytes);
    state.off = !state.row->off_state.empty() &&
                std::equal(c.bytes.begin(), c.bytes.end(), state.row->off_state.begin(), state.row->off_state.end());
    Signal press;
    ASSERT_TRUE(ac::render(state, press).ok());
    auto reading = ac::read_press(press);
    ASSERT_TRUE(reading) << reading.message();
    EXPECT_EQ(ac::ac_line(*reading), c.line);
  }
}

// Presses as a real remote's receiver measured them, microsecond by microsecond.
TEST(AcPublishedCaptures, RealPressesReadAsRecorded) {
  struct Case {
    std::span<const std::uint32_t> timings;
    const char* line;
  };
  const Case cases[] = {
      {kToshibaHeat24FanMax, "ac: Toshiba power=on mode=heat temp=24 fan=5"},
      {kToshibaOff22Fan4, "ac: Toshiba power=off mode=heat temp=22 fan=4"},
      {kHaierCool17FanHigh, "ac: Haier power=on mode=cool temp=17 fan=3 swing=middle health=on sleep=off"},
      {kHitachiCool23, "ac: Hitachi power=on mode=cool temp=23 fan=auto"},
      {kGreeCool26Fan1, "ac: Gree power=on mode=cool temp=26 fan=1 swing=off sleep=off turbo=off light=on"},
      // "OFF" is the remote's off command 0x88C0051; "ON Cooling" names no more than that.
      {kLgOff, "ac: LG power=off mode=cool fan=auto"},
      {kLgOnCooling, "ac: LG power=on mode=cool temp=18 fan=4"},
      {kDaikinCool29Powerful,
       "ac: Daikin power=on mode=cool temp=29 fan=auto swing=off swingh=off turbo=on quiet=off econo=off ontimer=on "
       "ontime=21:30 offtimer=on offtime=06:10"},
  };
  for (const Case& c : cases) {
    Signal press;
    signal_clear(press);
    for (std::size_t i = 0; i < c.timings.size(); ++i)
      ASSERT_TRUE(timing_append(press.intro, i % 2 == 0, c.timings[i]));
    auto reading = ac::read_press(press);
    ASSERT_TRUE(reading) << reading.message();
    EXPECT_EQ(ac::ac_line(*reading), c.line);
  }
}

TEST(AcReading, ABrokenCheckIsSaidWithTheSettings) {
  const Row& daikin = row("Daikin");
  auto state = ac::make_state(daikin, Settings{{"mode", "cool"}, {"temp", "24"}});
  ASSERT_TRUE(state);
  state->bytes[22] = 50;  // 25 C, the check still that of 24 C
  Signal press;
  ASSERT_TRUE(ac::render(*state, press).ok());
  auto reading = ac::read_press(press);
  ASSERT_TRUE(reading);
  EXPECT_FALSE(reading->checksum_ok);
  EXPECT_EQ(ac::ac_line(*reading),
            "ac: Daikin power=on mode=cool temp=25 fan=auto swing=off swingh=off turbo=off quiet=off econo=off "
            "ontimer=off offtimer=off "
            "(checksum mismatch: byte 34 holds check 0x41, the bytes give 0x43)");
}

TEST(AcReading, APressOfNoRowNamesTheClosestLayouts) {
  // An NEC button: LG's lead, but four bits longer; Gree's lead, but no break
  // after the fourth byte.
  Signal press;
  signal_clear(press);
  timing_append(press.intro, true, 9000);
  timing_append(press.intro, false, 4500);
  for (int i = 0; i < 32; ++i) {
    timing_append(press.intro, true, 560);
    timing_append(press.intro, false, i % 3 ? 560 : 1690);
  }
  timing_append(press.intro, true, 560);
  timing_append(press.intro, false, 40000);
  auto reading = ac::read_press(press);
  ASSERT_FALSE(reading);
  EXPECT_EQ(reading.error().kind, ErrorKind::NotFound);
  EXPECT_NE(reading.message().find("closest: LG (98%, the press goes on after 1 part(s)); Gree (48%, part 1 break: "),
            std::string::npos)
      << reading.message();
}

TEST(AcMaking, FieldsNotGivenComeFromTheBaseStateElseTheDefaults) {
  const Row& gree = row("Gree");
  auto base = ac::make_state(gree, Settings{{"mode", "heat"}, {"temp", "28"}, {"fan", "2"}});
  ASSERT_TRUE(base);
  auto next = ac::make_state(gree, Settings{{"temp", "21"}}, &*base);
  ASSERT_TRUE(next);
  const Settings read = ac::settings_of(*next);
  EXPECT_EQ(value_of(read, "mode"), "heat");
  EXPECT_EQ(value_of(read, "fan"), "2");
  EXPECT_EQ(value_of(read, "temp"), "21");
  auto fresh = ac::make_state(gree, Settings{{"temp", "21"}});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(value_of(ac::settings_of(*fresh), "mode"), "cool");
}

// A value that sends fixed bits elsewhere (a mode where the temperature goes):
// made as the remote sends it whatever is asked or was set there, read
// without the field it fixes, and left with that field's default again.
TEST(AcMaking, AValueWithFixedBitsSendsThemWhateverIsSet) {
  struct Case {
    const char* row;
    Settings base;
    Settings settings;
    int byte;
    std::uint8_t mask, sent;
    const char* line;
  };
  const Case cases[] = {
      {"Daikin",
       {},
       {{"mode", "dry"}, {"temp", "24"}},
       22,
       0xFF,
       0xC0,
       "ac: Daikin power=on mode=dry fan=auto swing=off swingh=off turbo=off quiet=off econo=off ontimer=off "
       "offtimer=off"},
      {"Daikin",
       {{"temp", "18"}},
       {{"mode", "fan"}},
       22,
       0xFF,
       50,
       "ac: Daikin power=on mode=fan fan=auto swing=off swingh=off turbo=off quiet=off econo=off ontimer=off "
       "offtimer=off"},
      {"Daikin",
       {{"mode", "dry"}},
       {{"temp", "21"}},
       22,
       0xFF,
       0xC0,
       "ac: Daikin power=on mode=dry fan=auto swing=off swingh=off turbo=off quiet=off econo=off ontimer=off "
       "offtimer=off"},
      {"Daikin",
       {{"mode", "dry"}},
       {{"mode", "cool"}},
       22,
       0xFF,
       50,
       "ac: Daikin power=on mode=cool temp=25 fan=auto swing=off swingh=off turbo=off quiet=off econo=off ontimer=off "
       "offtimer=off"},
      {"Coolix",
       {},
       {{"mode", "fan"}, {"fan", "1"}, {"temp", "20"}},
       4,
       0xF0,
       0xE0,
       "ac: Coolix power=on mode=fan fan=1"},
      {"Coolix", {{"mode", "fan"}}, {{"temp", "20"}}, 4, 0xF0, 0xE0, "ac: Coolix power=on mode=fan fan=auto"},
      // Kelvinator's fourth speed: byte 0 keeps the highest of its three.
      {"Kelvinator",
       {},
       {{"fan", "4"}},
       0,
       0x30,
       0x30,
       "ac: Kelvinator power=on mode=cool temp=25 fan=4 swing=off turbo=off light=off"},
      // The dry mode shares the fan mode's code: leaving the fan mode gives the temperature back.
      {"Coolix", {{"mode", "fan"}}, {{"mode", "dry"}}, 4, 0xF0, 0xC0, "ac: Coolix power=on mode=dry temp=25 fan=auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto base = ac::make_state(row(c.row), c.base);
    ASSERT_TRUE(base);
    auto state = ac::make_state(row(c.row), c.settings, &*base);
    ASSERT_TRUE(state) << state.message();
    EXPECT_EQ(state->bytes[c.byte] & c.mask, c.sent);
    Signal press;
    ASSERT_TRUE(ac::render(*state, press).ok());
    auto reading = ac::read_press(press);
    ASSERT_TRUE(reading) << reading.message();
    EXPECT_TRUE(reading->checksum_ok);
    EXPECT_EQ(ac::ac_line(*reading), c.line);
  }
}

// A timer is its flag or mode and a time of day in the remote's units; a
// timer not set sends what the remote sends then, and its time is not read.
TEST(AcMaking, TimersAreTimesOfDayAndOneNotSetSendsTheRemotesUnusedTime) {
  struct Byte {
    int at;
    std::uint8_t mask, value;
  };
  struct Case {
    const char* row;
    Settings base;
    Settings settings;
    std::vector<Byte> sent;
    const char* timers;  // the end of the line read back
  };
  const Case cases[] = {
      // 07:30 is minute 450 (0x1C2): 0xC2 in byte 26, 1 in the low half of byte 27.
      {"Daikin",
       {},
       {{"ontimer", "on"}, {"ontime", "07:30"}},
       {{21, 0x06, 0x02}, {26, 0xFF, 0xC2}, {27, 0x0F, 0x1}},
       "ontimer=on ontime=07:30 offtimer=off"},
      // 23:59 is minute 1439 (0x59F): 0xF in the high half of byte 27, 0x59 in byte 28.
      {"Daikin",
       {{"ontimer", "on"}, {"ontime", "07:30"}},
       {{"offtimer", "on"}, {"offtime", "23:59"}},
       {{21, 0x06, 0x06}, {27, 0xFF, 0xF1}, {28, 0xFF, 0x59}},
       "ontimer=on ontime=07:30 offtimer=on offtime=23:59"},
      {"Daikin",
       {{"ontimer", "on"}, {"ontime", "07:30"}},
       {{"ontimer", "off"}},
       {{21, 0x06, 0x00}, {26, 0xFF, 0x00}, {27, 0x0F, 0x6}},
       "ontimer=off offtimer=off"},
      // In tens of minutes: 06:10 is 37, 22:00 is 132.
      {"Mitsubishi",
       {},
       {{"timer", "both"}, {"ontime", "06:10"}, {"offtime", "22:00"}},
       {{13, 0x07, 7}, {12, 0xFF, 37}, {11, 0xFF, 132}},
       "timer=both ontime=06:10 offtime=22:00"},
      {"Mitsubishi",
       {},
       {{"timer", "on"}, {"ontime", "06:10"}, {"offtime", "22:00"}},
       {{13, 0x07, 5}, {12, 0xFF, 37}, {11, 0xFF, 0}},
       "timer=on ontime=06:10"},
      {"Mitsubishi",
       {{"timer", "both"}, {"ontime", "06:10"}, {"offtime", "22:00"}},
       {{"timer", "none"}},
       {{13, 0x07, 0}, {12, 0xFF, 0}, {11, 0xFF, 0}},
       "timer=none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timers);
    auto base = ac::make_state(row(c.row), c.base);
    ASSERT_TRUE(base) << base.message();
    auto state = ac::make_state(row(c.row), c.settings, &*base);
    ASSERT_TRUE(state) << state.message();
    for (const Byte& b : c.sent) EXPECT_EQ(state->bytes[b.at] & b.mask, b.value) << "byte " << b.at;
    Signal press;
    ASSERT_TRUE(ac::render(*state, press).ok());
    auto reading = ac::read_press(press);
    ASSERT_TRUE(reading) << reading.message();
    EXPECT_TRUE(reading->checksum_ok);
    const std::string line = ac::ac_line(*reading);
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::strlen(c.timers))), c.timers) << line;
  }
  for (const auto& [name, setting, message] : {
           std::tuple{"Mitsubishi", Setting{"ontime", "06:15"}, "Mitsubishi ontime=06:15: valid are 00:00..23:50"},
           std::tuple{"Daikin", Setting{"offtime", "24:00"}, "Daikin offtime=24:00: valid are 00:00..23:59"},
           std::tuple{"Daikin", Setting{"ontime", "7:30"}, "Daikin ontime=7:30: valid are 00:00..23:59"},
       }) {
    auto state = ac::make_state(row(name), std::span(&setting, 1));
    ASSERT_FALSE(state);
    EXPECT_EQ(state.message(), message);
  }
}

TEST(AcMaking, HalfDegreesWhereTheRowHoldsThem) {
  auto half = ac::make_state(row("Daikin"), Settings{{"temp", "24.5"}});
  ASSERT_TRUE(half);
  EXPECT_EQ(value_of(ac::settings_of(*half), "temp"), "24.5");
  EXPECT_FALSE(ac::make_state(row("Gree"), Settings{{"temp", "24.5"}}));
}

TEST(AcMaking, WrongSettingsNameWhatIsValid) {
  struct Case {
    Setting setting;
    const char* message;
  };
  const Case cases[] = {
      {{"colour", "red"},
       "Daikin has no field 'colour'; its fields: power mode temp fan swing swingh turbo quiet econo ontimer ontime "
       "offtimer offtime"},
      {{"mode", "boost"}, "Daikin mode=boost: valid are auto|cool|heat|dry|fan"},
      {{"temp", "33"}, "Daikin temp=33: valid are 10..32"},
      {{"temp", "warm"}, "Daikin temp=warm: valid are 10..32"},
      {{"temp", "nan"}, "Daikin temp=nan: valid are 10..32"},
      {{"fan", "6"}, "Daikin fan=6: valid are auto|quiet|1..5"},
  };
  for (const Case& c : cases) {
    auto state = ac::make_state(row("Daikin"), std::span(&c.setting, 1));
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().kind, ErrorKind::Usage);
    EXPECT_EQ(state.message(), c.message);
  }
  EXPECT_FALSE(ac::parse_setting("mode"));
  EXPECT_FALSE(ac::parse_setting("=cool"));
  EXPECT_EQ(ac::parse_setting("mode=cool")->value, "cool");
}

// The fields as a form lists them: value names, ranges with their steps, and
// what the row's defaults hold (nothing for a time its unset timer fixes).
TEST(AcTable, FieldInfosGiveValuesRangesAndDefaults) {
  const auto infos = ac::field_infos(row("Daikin"));
  ASSERT_EQ(infos.size(), row("Daikin").fields.size());
  const auto info = [&](const std::string& name) {
    for (const ac::FieldInfo& i : infos)
      if (i.name == name) return i;
    ADD_FAILURE() << name;
    return ac::FieldInfo{};
  };
  EXPECT_EQ(info("mode").kind, ac::FieldKind::Named);
  EXPECT_EQ(info("mode").values, (std::vector<std::string>{"auto", "cool", "heat", "dry", "fan"}));
  EXPECT_EQ(info("mode").default_value, "cool");
  const ac::FieldInfo temp = info("temp");
  EXPECT_EQ(temp.kind, ac::FieldKind::Number);
  EXPECT_EQ(std::tuple(temp.min, temp.max, temp.step), std::tuple(10.0, 32.0, 0.5));
  EXPECT_EQ(temp.default_value, "25");
  const ac::FieldInfo ontime = info("ontime");
  EXPECT_EQ(ontime.kind, ac::FieldKind::Time);
  EXPECT_EQ(std::tuple(ontime.min, ontime.max, ontime.step), std::tuple(0.0, 1439.0, 1.0));
  EXPECT_EQ(ontime.default_value, "");
  EXPECT_EQ(ac::field_values(ontime).back(), "23:59");
  // A name given to two codes (Coolix's fan "auto") is listed once; the power of an "off" press of its own too.
  for (const ac::FieldInfo& i : ac::field_infos(row("Coolix"))) {
    if (i.name == "fan") {
      EXPECT_EQ(i.values, (std::vector<std::string>{"auto", "1", "2", "3"}));
    } else if (i.name == "power") {
      EXPECT_EQ(i.values.size(), 2u);
      EXPECT_EQ(i.default_value, "on");
    }
  }
  EXPECT_EQ(ac::field_values(ac::field_infos(row("Mitsubishi")).back()).back(), "23:50");
}

TEST(AcTable, ListLinesNameEveryFieldWithItsRange) {
  EXPECT_EQ(ac::ac_list_line(row("Daikin")),
            "Daikin power=on|off mode=auto|cool|heat|dry|fan temp=10..32 fan=auto|quiet|1..5 swing=on|off "
            "swingh=on|off turbo=on|off quiet=on|off econo=on|off ontimer=on|off ontime=00:00..23:59 offtimer=on|off "
            "offtime=00:00..23:59");
  EXPECT_EQ(ac::ac_list_line(row("Coolix")),
            "Coolix power=on|off mode=cool|dry|auto|heat|fan temp=17..30 fan=auto|1..3");
  EXPECT_EQ(ac::find_row("daikin216"), &row("Daikin216"));
  EXPECT_EQ(ac::find_row("Daikin2"), nullptr);
}

}  // namespace
