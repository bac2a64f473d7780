// vantrel-cli import and export, judged by LIRC's own tools: a lircd.conf
// button imported and played on the simulated adapter is decoded as that
// button, and a remote exported as lircd.conf is decoded with the original.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/lirc_tools.h"
#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

std::string fixture(const std::string& name) { return source_path("tests/data/formats/" + name); }

// The buttons of a remote file, in order.
std::vector<std::string> button_names(const std::string& remote) {
  std::vector<std::string> names;
  const std::string text = read_file(remote);
  std::size_t at = text.find("[Buttons]\r\n");
  if (at == std::string::npos) return names;
  for (at += 11; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) break;
    names.push_back(line.substr(line.find_first_not_of(' '), equals - line.find_first_not_of(' ')));
  }
  return names;
}

class InterchangeCliTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { write_file("vantrel.ini", read_file(source_path("config/vantrel.ini"))); }
  CliRun expect_run(const std::vector<std::string>& arguments, int exit_code) {
    CliRun run = run_cli(arguments);
    EXPECT_EQ(run.exit_code, exit_code) << run.out << run.err;
    return run;
  }
};

TEST_P(InterchangeCliTest, AnImportedButtonPlayedOnTheAdapterIsDecodedByLircAsThatButton) {
  SKIP_WITHOUT_LIRC_TOOLS();
  const std::string conf = fixture(GetParam());
  expect_run({"import", conf, "remote.ir"}, 0);
  const std::vector<std::string> names = button_names("remote.ir");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    expect_run({"--simulate", "--sim-output", "sent.mode2", "play", "remote.ir", name, "--count", "1"}, 0);
    EXPECT_EQ(vantrel_test::irsimreceive(conf, "sent.mode2"), std::vector<std::string>{name}) << GetParam();
  }
}

TEST_P(InterchangeCliTest, AnExportedRemoteRenderedByLircIsDecodedWithTheOriginal) {
  SKIP_WITHOUT_LIRC_TOOLS();
  const std::string conf = fixture(GetParam());
  expect_run({"import", conf, "remote.ir"}, 0);
  expect_run({"export", "remote.ir", "out.conf"}, 0);
  vantrel_test::irsimsend("out.conf", "");
  write_file("rendered.mode2", read_file("simsend.out"));
  EXPECT_EQ(vantrel_test::irsimreceive(conf, "rendered.mode2"), button_names("remote.ir")) << read_file("out.conf");
}

// RCMM is read exactly as LIRC sends it, but LIRC's RCMM decoder takes no
// deviation at all (2 us fail it), so a re-timed RCMM button is not judged here.
INSTANTIATE_TEST_SUITE_P(LircRemotes, InterchangeCliTest,
                         testing::Values("nec.conf", "rc5.conf", "rc6.conf", "pulse_distance.conf", "raw.conf"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(InterchangeCli, ImportPicksTheRemoteAndExportTheFormat) {
  write_file("two.conf", read_file(fixture("raw.conf")) + read_file(fixture("rcmm.conf")));
  // A file of several remotes names them and takes none of them by itself.
  const CliRun several = run_cli({"import", "two.conf", "first.ir"});
  EXPECT_EQ(several.exit_code, 2);
  EXPECT_EQ(several.err, "vantrel-cli: two.conf: holds 2 remotes (fan_raw, stb_rcmm): choose one with --remote NAME\n");
  EXPECT_FALSE(vantrel_test::file_exists("first.ir"));
  EXPECT_EQ(run_cli({"import", "two.conf", "first.ir", "--remote", "fan_raw"}).exit_code, 0);
  EXPECT_EQ(button_names("first.ir"), (std::vector<std::string>{"SPEED", "TIMER"}));
  EXPECT_EQ(run_cli({"import", "two.conf", "second", "--remote", "stb_rcmm"}).exit_code, 0);
  EXPECT_EQ(button_names("second.ir"), (std::vector<std::string>{"MENU", "BACK"}));
  const CliRun unknown = run_cli({"import", "two.conf", "x.ir", "--remote", "tv"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "vantrel-cli: two.conf: has no remote called \"tv\" (it has fan_raw, stb_rcmm)\n");

  for (const auto& [out, first_line] : std::vector<std::pair<std::string, std::string>>{
           {"out.txt", "SPEED: 0000 "}, {"out.mode2", "# name: SPEED"}, {"out.conf", "#"}}) {
    EXPECT_EQ(run_cli({"export", "first.ir", out}).exit_code, 0) << out;
    EXPECT_EQ(read_file(out).rfind(first_line, 0), 0u) << out;
  }
  EXPECT_EQ(run_cli({"export", "first.ir", "flipper.ir", "--format", "flipper"}).exit_code, 0);
  EXPECT_EQ(read_file("flipper.ir").rfind("Filetype: IR signals file\n", 0), 0u);
  const CliRun ambiguous = run_cli({"export", "first.ir", "flipper.ir"});
  EXPECT_EQ(ambiguous.exit_code, 2);
  EXPECT_NE(ambiguous.err.find("needs --format flipper"), std::string::npos) << ambiguous.err;
}

TEST(InterchangeCli, AMalformedSourceNamesItsLineAndWritesNothing) {
  write_file("bad.conf", "begin remote\n  name x\n  flags SPACE_ENC|WOBBLE\n");
  const CliRun run = run_cli({"import", "bad.conf", "remote.ir"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "vantrel-cli: bad.conf: line 3: unknown flag \"WOBBLE\"\n");
  EXPECT_FALSE(vantrel_test::file_exists("remote.ir"));
}

// Every command that takes a remote takes another tool's file, read as
// import reads it; learn would replace it, so it asks for a remote file.
TEST(InterchangeCli, EveryCommandThatReadsARemoteTakesAnyFormat) {
  write_file("vantrel.ini", read_file(source_path("config/vantrel.ini")));
  write_file("tv.conf", read_file(fixture("nec.conf")));
  const CliRun decoded = run_cli({"decode", "tv.conf"});
  EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("KEY_POWER: NEC1 D=4 F=8\n"), std::string::npos) << decoded.out;
  const CliRun shown = run_cli({"show", "tv.conf"});
  EXPECT_NE(shown.out.find("KEY_MUTE"), std::string::npos) << shown.out << shown.err;
  EXPECT_EQ(run_cli({"plot", "tv.conf", "KEY_POWER", "power.svg"}).exit_code, 0);
  EXPECT_NE(read_file("power.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(run_cli({"export", "tv.conf", "tv.json"}).exit_code, 0);
  EXPECT_NE(read_file("tv.json").find("\"KEY_POWER\": \"JgB"), std::string::npos);
  EXPECT_EQ(run_cli({"--simulate", "--sim-output", "sent.mode2", "play", "tv.conf", "KEY_MUTE", "--count", "1"}).exit_code, 0);
  EXPECT_NE(read_file("sent.mode2").find("pulse"), std::string::npos);
  // The girr file holds two remotes: a command names one.
  write_file("two.girr", read_file(fixture("girr_remotes.girr")));
  EXPECT_EQ(run_cli({"decode", "two.girr"}).exit_code, 2);
  const CliRun amplifier = run_cli({"decode", "two.girr", "--remote", "amplifier"});
  EXPECT_NE(amplifier.out.find("volume_up: NEC1 D=122 F=26\n"), std::string::npos) << amplifier.out << amplifier.err;
  // A format that holds protocols only names the buttons it cannot hold.
  const CliRun csv = run_cli({"export", "two.girr", "tv.csv", "--remote", "tv"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_NE(csv.out.find("left out \"mute & hold\": it decodes to no protocol"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("exported 1 buttons to tv.csv (IRDB CSV)"), std::string::npos) << csv.out;

  // add writes a copy beside another tool's file, which stays as it was.
  const CliRun added = run_cli({"add", "tv.conf", "--name", "Input", "NEC1", "D=4", "F=11"});
  EXPECT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(read_file("tv.conf"), read_file(fixture("nec.conf")));
  EXPECT_EQ(button_names("tv.conf.ir"),
            (std::vector<std::string>{"KEY_POWER", "KEY_VOLUMEUP", "KEY_VOLUMEDOWN", "KEY_MUTE", "Input"}));
  EXPECT_EQ(run_cli({"add", "tv.conf", "--name", "Again", "NEC1", "D=4", "F=12"}).exit_code, 2);

  const CliRun learned = run_cli({"--simulate", "--sim-sample", "nec-power", "learn", "tv.conf"});
  EXPECT_EQ(learned.exit_code, 2);
  EXPECT_NE(learned.err.find("tv.conf: is a LIRC lircd.conf file, not a remote file: learn into a .ir file"),
            std::string::npos) << learned.err;
  EXPECT_EQ(read_file("tv.conf"), read_file(fixture("nec.conf")));
}

// convert goes on past a bad file and names it, and every button left out.
TEST(InterchangeCli, ConvertWritesEveryFileAndTellsWhatItLeftOut) {
  std::filesystem::create_directories("in/more");
  write_file("in/tv.conf", read_file(fixture("nec.conf")));
  write_file("in/more/fan.ir", read_file(fixture("flipper_tv.ir")));
  write_file("in/more/bad.conf", "begin remote\n  flags SPACE_ENC|WOBBLE\n");
  write_file("in/two.girr", read_file(fixture("girr_remotes.girr")));
  const CliRun run = run_cli({"convert", "in", "--to", "irdb", "--out", "out"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("converting 1: in/more/bad.conf\n"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("converted 3 of 4 files to IRDB CSV"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("in/more/bad.conf (LIRC lircd.conf): line 2: unknown flag \"WOBBLE\""), std::string::npos) << run.out;
  EXPECT_TRUE(vantrel_test::file_exists("out/in/tv.conf.csv"));
  EXPECT_TRUE(vantrel_test::file_exists("out/in/two.girr-tv.csv") && vantrel_test::file_exists("out/in/two.girr-amplifier.csv"));
  EXPECT_NE(read_file("out/in/tv.conf.csv").find("KEY_POWER,NEC1,4,251,8\n"), std::string::npos);
  // The learned Girr commands decode to no protocol: IRDB cannot hold them.
  EXPECT_NE(run.out.find("left out \"mute & hold\": it decodes to no protocol"), std::string::npos) << run.out;
  EXPECT_EQ(run_cli({"convert", "in", "--out", "out"}).exit_code, 2);
}

// Every definition of Debian's lirc-compat-remotes in one run to each format.
TEST(InterchangeCli, ConvertTakesEveryPublishedLircDefinition) {
  if (!vantrel_test::file_exists("/usr/share/lirc/remotes/mceusb/lircd.conf.mceusb"))
    GTEST_SKIP() << "the Debian package lirc-compat-remotes is not installed";
  for (const char* format : {"lirc", "flipper", "pronto", "mode2", "broadlink", "smartir", "globalcache", "carray",
                             "esphome", "tasmota", "girr", "irdb"}) {
    const CliRun run = run_cli({"convert", "/usr/share/lirc/remotes", "--to", format, "--out", std::string("out_") + format});
    EXPECT_EQ(run.exit_code, 1) << format << run.err;  // the package holds lircrc and lircmd files, which are no remotes
    EXPECT_NE(run.out.find("converted "), std::string::npos) << format;
    EXPECT_EQ(run.err.find("rror"), std::string::npos) << format << run.err;
  }
}

}  // namespace
