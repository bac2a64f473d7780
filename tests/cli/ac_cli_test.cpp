// Air conditioners on the command line, run as a user runs it: the table
// listed, a press made from settings, played on the simulated adapter and
// read back from what the virtual LED sent, and a whole code set written from
// one button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_env.h"

namespace {

using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class AcCliTest : public testing::Test {
 protected:
  void SetUp() override { write_file("vantrel.ini", read_file(source_path("config/vantrel.ini"))); }
  CliRun expect_run(const std::vector<std::string>& arguments, int exit_code) {
    CliRun run = run_cli(arguments);
    std::string command;
    for (const std::string& a : arguments) command += " '" + a + "'";
    EXPECT_EQ(run.exit_code, exit_code) << command << "\nstdout:\n" << run.out << "stderr:\n" << run.err;
    return run;
  }
};

TEST_F(AcCliTest, TheListHasOneLinePerAirConditionerWithItsFieldsAndRanges) {
  const std::vector<std::string> lines = lines_of(expect_run({"add", "--ac-list"}, 0).out);
  EXPECT_EQ(lines.size(), 13u);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Daikin power=on|off mode=auto|cool|heat|dry|fan temp=10..32 fan=auto|quiet|1..5 swing=on|off "
                      "swingh=on|off turbo=on|off quiet=on|off econo=on|off ontimer=on|off ontime=00:00..23:59 "
                      "offtimer=on|off offtime=00:00..23:59"),
            lines.end());
  for (const std::string& line : lines) EXPECT_NE(line.find(" power=on|off mode="), std::string::npos) << line;
}

// Made from settings, played through the virtual LED and decoded from what it
// sent, and exported as a recording: the settings come back, for every air
// conditioner.
TEST_F(AcCliTest, AButtonMadeFromSettingsPlaysAsThoseSettings) {
  const struct {
    const char* ac;
    const char* fan;
    const char* line;
  } cases[] = {
      {"Coolix", "fan=2", "ac: Coolix power=on mode=cool temp=24 fan=2"},
      {"LG", "fan=3", "ac: LG power=on mode=cool temp=24 fan=3"},
      {"Toshiba", "fan=2", "ac: Toshiba power=on mode=cool temp=24 fan=2"},
      {"Gree", "fan=2", "ac: Gree power=on mode=cool temp=24 fan=2 swing=off sleep=off turbo=off light=on"},
      {"Daikin", "fan=2",
       "ac: Daikin power=on mode=cool temp=24 fan=2 swing=off swingh=off turbo=off quiet=off econo=off ontimer=off "
       "offtimer=off"},
      {"Daikin216", "fan=2", "ac: Daikin216 power=on mode=cool temp=24 fan=2 swing=off swingh=off turbo=off"},
      {"Mitsubishi", "fan=2", "ac: Mitsubishi power=on mode=cool temp=24 fan=2 swing=off timer=none"},
      {"Fujitsu", "fan=2", "ac: Fujitsu power=on mode=cool temp=24 fan=2 swing=off"},
      {"Samsung", "fan=2", "ac: Samsung power=on mode=cool temp=24 fan=2 swing=on"},
      {"Panasonic", "fan=2", "ac: Panasonic power=on mode=cool temp=24 fan=2 swing=auto quiet=off turbo=off"},
      {"Haier", "fan=2", "ac: Haier power=on mode=cool temp=24 fan=2 swing=off health=off sleep=off"},
      // Longer than a code text: kept in the compact long form, played whole.
      {"Hitachi", "fan=2", "ac: Hitachi power=on mode=cool temp=24 fan=2"},
      {"Kelvinator", "fan=2", "ac: Kelvinator power=on mode=cool temp=24 fan=2 swing=off turbo=off light=off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ac);
    const std::string remote = std::string(c.ac) + ".ir";
    EXPECT_EQ(expect_run({"add", remote, "--name", "Cool", "--ac", c.ac, "mode=cool", "temp=24", c.fan}, 0).out,
              std::string("Cool: ") + c.line + "\n");
    const std::string decoded = expect_run({"decode", remote}, 0).out;
    EXPECT_NE(decoded.find("\n" + std::string(c.line) + "\n"), std::string::npos) << decoded;
    expect_run({"--simulate", "--sim-output", "sent.mode2", "play", remote, "Cool", "--count", "1"}, 0);
    const std::string sent = expect_run({"decode", "sent.mode2"}, 0).out;
    EXPECT_NE(sent.find(std::string(c.line) + "\n"), std::string::npos) << sent;
    const std::string mode2 = std::string(c.ac) + ".mode2";
    expect_run({"export", remote, mode2}, 0);
    const std::string exported = expect_run({"decode", mode2}, 0).out;
    EXPECT_NE(exported.find(std::string(c.line) + "\n"), std::string::npos) << exported;
    EXPECT_NE(expect_run({"show", remote}, 0).out.find("\n  ac:         " + std::string(c.line + 4) + "\n"),
              std::string::npos);
  }
}

TEST_F(AcCliTest, FieldsNotGivenKeepWhatTheRemotesLastPressOfThatAirConditionerSet) {
  expect_run({"add", "last.ir", "--name", "Heat", "--ac", "Coolix", "mode=heat", "temp=27", "fan=3"}, 0);
  expect_run({"add", "last.ir", "--name", "Power", "NEC1", "D=4", "F=8"}, 0);  // no air conditioner's press
  EXPECT_EQ(expect_run({"add", "last.ir", "--name", "Cooler", "--ac", "Coolix", "temp=22"}, 0).out,
            "Cooler: ac: Coolix power=on mode=heat temp=22 fan=3\n");
  EXPECT_EQ(expect_run({"add", "fresh.ir", "--name", "Cooler", "--ac", "Coolix", "temp=22"}, 0).out,
            "Cooler: ac: Coolix power=on mode=auto temp=22 fan=auto\n");
}

TEST_F(AcCliTest, OneButtonGivesACodeSetOfEveryCombination) {
  expect_run({"add", "aircon.ir", "--name", "Learned", "--ac", "Coolix", "mode=heat", "temp=27", "fan=3"}, 0);
  EXPECT_EQ(expect_run({"ac", "aircon.ir", "Learned", "--out", "codes.ir", "--modes", "cool,heat", "--temps", "20-22",
                        "--fans", "auto,1"},
                       0)
                .out,
            "codes.ir: 13 buttons of Coolix\n");
  const std::vector<std::string> lines = lines_of(expect_run({"decode", "codes.ir"}, 0).out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "off: unknown");
  EXPECT_EQ(lines[1], "ac: Coolix power=off");
  std::vector<std::string> names;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("ac: ", 0) == 0) continue;
    const std::string name = lines[i].substr(0, lines[i].find(':'));
    names.push_back(name);
    // cool_auto_20: the mode, the fan and the temperature its settings hold.
    const std::string mode = name.substr(0, name.find('_'));
    const std::string fan = name.substr(mode.size() + 1, name.rfind('_') - mode.size() - 1);
    const std::string temp = name.substr(name.rfind('_') + 1);
    EXPECT_EQ(lines[i + 1], "ac: Coolix power=on mode=" + mode + " temp=" + temp + " fan=" + fan) << name;
  }
  const std::vector<std::string> expected = {"cool_auto_20", "cool_auto_21", "cool_auto_22", "cool_1_20",
                                             "cool_1_21",    "cool_1_22",    "heat_auto_20", "heat_auto_21",
                                             "heat_auto_22", "heat_1_20",    "heat_1_21",    "heat_1_22"};
  EXPECT_EQ(names, expected);
}

// The same code set as a SmartIR climate file: imported again, every command
// reads as the settings its place in the file names.
TEST_F(AcCliTest, ASmartIrClimateFileOfTheCodeSetReadsBackAsTheSamePresses) {
  expect_run({"add", "gree.ir", "--name", "Learned", "--ac", "Gree", "mode=heat", "temp=27"}, 0);
  expect_run({"ac", "gree.ir", "Learned", "--out", "climate.json", "--format", "smartir", "--modes", "cool,fan",
              "--temps", "23-24", "--fans", "auto,1"},
             0);
  const std::string json = read_file("climate.json");
  for (const char* member : {"\"manufacturer\": \"Gree\"", "\"minTemperature\": 23", "\"maxTemperature\": 24",
                             "\"supportedController\": \"Broadlink\""})
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
  expect_run({"import", "climate.json", "back.ir"}, 0);
  const std::vector<std::string> lines = lines_of(expect_run({"decode", "back.ir"}, 0).out);
  ASSERT_EQ(lines.size(), 18u);  // off and 2 x 2 x 2 combinations, each with its ac: line
  EXPECT_EQ(lines[1].rfind("ac: Gree power=off ", 0), 0u) << lines[1];
  for (std::size_t i = 2; i + 1 < lines.size(); i += 2) {
    const std::string name = lines[i].substr(0, lines[i].find(':'));  // fan_only_1_23
    const std::string temp = name.substr(name.rfind('_') + 1);
    const std::string rest = name.substr(0, name.rfind('_'));
    const std::string fan = rest.substr(rest.rfind('_') + 1);
    const std::string mode = rest.substr(0, rest.rfind('_')) == "fan_only" ? "fan" : rest.substr(0, rest.rfind('_'));
    EXPECT_EQ(lines[i + 1].rfind("ac: Gree power=on mode=" + mode + " temp=" + temp + " fan=" + fan + " ", 0), 0u)
        << name << ": " << lines[i + 1];
  }
}

// For every air conditioner, the presses longer than a code text among them:
// each command of the climate file imports as the press the code set has
// under its name.
TEST_F(AcCliTest, EveryAirConditionersClimateFileImportsAsTheSamePresses) {
  for (const char* ac : {"Daikin", "Daikin216", "Mitsubishi", "Gree", "Coolix", "Fujitsu", "LG", "Samsung", "Panasonic",
                         "Toshiba", "Haier", "Hitachi", "Kelvinator"}) {
    SCOPED_TRACE(ac);
    const std::string remote = std::string(ac) + ".ir";
    expect_run({"add", remote, "--name", "Learned", "--ac", ac, "mode=cool", "temp=25", "fan=2"}, 0);
    const std::vector<std::string> set = {"--modes", "cool,heat", "--temps", "23-24", "--fans", "auto"};
    auto written = [&](const std::string& out, bool smartir) {
      std::vector<std::string> arguments = {"ac", remote, "Learned", "--out", out};
      arguments.insert(arguments.end(), set.begin(), set.end());
      if (smartir) arguments.insert(arguments.end(), {"--format", "smartir"});
      expect_run(arguments, 0);
    };
    written("codes.ir", false);
    written("climate.json", true);
    expect_run({"import", "climate.json", "back.ir"}, 0);
    const std::string expected = expect_run({"decode", "codes.ir"}, 0).out;
    const std::vector<std::string> lines = lines_of(expected);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ac: ", 0) == 0; }),
              5)
        << expected;  // off and 2 x 2 combinations
    EXPECT_EQ(expect_run({"decode", "back.ir"}, 0).out, expected);
  }
}

TEST_F(AcCliTest, WrongAirConditionersFieldsAndValuesAreUsageErrorsNamingWhatIsValid) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* message;
  };
  expect_run({"add", "aircon.ir", "--name", "Learned", "--ac", "Coolix"}, 0);
  expect_run({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}, 0);
  const Case cases[] = {
      {{"add", "refused.ir", "--name", "P", "--ac", "Daikin3"},
       2,
       "unknown air conditioner 'Daikin3'; known: Daikin Daikin216 Mitsubishi Gree Coolix Fujitsu LG Samsung"},
      {{"add", "refused.ir", "--name", "P", "--ac", "Daikin", "mode=boost"},
       2,
       "Daikin mode=boost: valid are auto|cool|heat|dry|fan"},
      {{"add", "refused.ir", "--name", "P", "--ac", "Gree", "temp=31"}, 2, "Gree temp=31: valid are 16..30"},
      {{"add", "refused.ir", "--name", "P", "--ac", "Gree", "colour=red"},
       2,
       "Gree has no field 'colour'; its fields: power mode temp fan swing sleep turbo light"},
      {{"add", "refused.ir", "--name", "P", "--ac", "Gree", "cool"}, 2, "'cool' is not field=value"},
      {{"add", "refused.ir", "--ac-list", "extra"}, 2, "add --ac-list takes no other argument"},
      {{"ac", "aircon.ir", "Learned"}, 2, "ac needs --out OUT.ir"},
      {{"ac", "aircon.ir", "Learned", "--out", "refused.conf", "--format", "lirc"},
       2,
       "ac writes a remote file, or with --format smartir a SmartIR climate file"},
      {{"ac", "aircon.ir", "Learned", "--out", "refused.ir", "--modes", "cool,boost"},
       2,
       "Coolix mode=boost: valid are cool|dry|auto|heat"},
      {{"ac", "aircon.ir", "Learned", "--out", "refused.ir", "--temps", "10-20"},
       2,
       "Coolix temp=10: valid are 17..30"},
      {{"ac", "aircon.ir", "Missing", "--out", "refused.ir"}, 1, "has no button called \"Missing\""},
      {{"ac", "tv.ir", "Power", "--out", "refused.ir"}, 1, "Power: no air-conditioner layout matches; closest: "},
  };
  for (const Case& c : cases) {
    const CliRun run = expect_run(c.arguments, c.exit_code);
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(file_exists("refused.ir"));
}

}  // namespace
