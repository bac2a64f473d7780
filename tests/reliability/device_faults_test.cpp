// vantrel-cli on a serial port that fails in the middle of a capture or a
// playback: a pseudo-terminal, whose modem lines a preloaded shim answers as
// a port's with a NEC button held, until its TIOCMGET or TIOCMSET fails. The
// run ends naming the failure with exit 1, and nothing is saved as if it had
// worked; the same port that does not fail learns and plays.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/field_window.h"
#include "support/test_env.h"

using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::write_file;

namespace {

std::size_t lines_of(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

class PtyDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    pty_ = name;
    // The plain analysis, which takes the frame that repeats most: a frame or
    // two that the machine's load stretches by a pause of the sampling does
    // not stop it. The receiver demodulates.
    std::string ini = vantrel_test::shipped_settings(vantrel_test::Analysis::Plain);
    ini.replace(ini.find("NoFill=0"), 8, "NoFill=1");
    write_file("vantrel.ini", ini);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }

  // vantrel-cli on the pty, its ioctl of the modem lines failing after calls
  // of the one named by failing (none when null).
  CliRun run(std::vector<std::string> arguments, const char* failing = nullptr, long calls = 0) {
    arguments.insert(arguments.begin(), {"--device", pty_});
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_before = asan != nullptr ? asan : "";
    // The shim comes before the sanitizer's run-time, which would refuse to start.
    setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", VANTREL_MODEM_LINE_SHIM, 1);
    if (failing != nullptr) setenv(failing, std::to_string(calls).c_str(), 1);
    CliRun done = run_cli(arguments);
    unsetenv("LD_PRELOAD");
    if (failing != nullptr) unsetenv(failing);
    if (asan != nullptr) setenv("ASAN_OPTIONS", asan_before.c_str(), 1); else unsetenv("ASAN_OPTIONS");
    return done;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string pty_;
};

}  // namespace

TEST_F(PtyDeviceTest, ACaptureThatTheDeviceFailsInTheMiddleOfLearnsNothing) {
  const CliRun whole = run({"learn", "whole.ir"});
  ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
  ASSERT_NE(read_file("whole.ir").find("New IR key"), std::string::npos);

  // Some 400,000 reads into the capture of 1,048,576: a few frames were read whole.
  const CliRun cut = run({"learn", "cut.ir"}, "VANTREL_TEST_TIOCMGET_FAILS_AFTER", 400000);
  EXPECT_EQ(cut.exit_code, 1) << cut.out << cut.err;
  EXPECT_EQ(lines_of(cut.err), 1u) << cut.err;
  EXPECT_NE(cut.err.find("cut.ir: no button learned: " + pty_ + ": TIOCMGET: Input/output error"), std::string::npos)
      << cut.err;
  EXPECT_FALSE(file_exists("cut.ir"));
}

TEST_F(PtyDeviceTest, APlaybackThatTheDeviceFailsInTheMiddleOfFails) {
  ASSERT_EQ(run_cli({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}).exit_code, 0);
  const CliRun whole = run({"play", "tv.ir", "Power"});
  EXPECT_EQ(whole.exit_code, 0) << whole.out << whole.err;

  // The window's start and the play set the lines idle; the sending fails a thousand writes in.
  const CliRun cut = run({"play", "tv.ir", "Power"}, "VANTREL_TEST_TIOCMSET_FAILS_AFTER", 1000);
  EXPECT_EQ(cut.exit_code, 1) << cut.out << cut.err;
  EXPECT_EQ(lines_of(cut.err), 1u) << cut.err;
  EXPECT_NE(cut.err.find("nothing was sent: " + pty_ + ": TIOCMSET: Input/output error"), std::string::npos)
      << cut.err;
}
