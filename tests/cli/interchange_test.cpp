// vantrel-cli import and export, judged by LIRC's own tools: a lircd.conf
// button imported and played on the simulated adapter is decoded as that
// button, and a remote exported as lircd.conf is decoded with the original.
#include <gtest/gtest.h>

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
  EXPECT_EQ(run_cli({"import", "two.conf", "first.ir"}).exit_code, 0);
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

}  // namespace
