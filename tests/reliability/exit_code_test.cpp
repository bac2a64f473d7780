// vantrel-cli's exit code tells whether it did what it was asked: a play whose
// samples went nowhere, or would make no signal, fails, naming the device or
// the value; a count beyond one buffer is sent whole. Whatever it prints of
// a path from outside has its control characters escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_env.h"

using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ExitCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    write_file("vantrel.ini", read_file(source_path("config/vantrel.ini")));
    ::unlink("tv.ir");  // a test before this one in the same run may have left it, and add keeps a name it has
    ASSERT_EQ(run_cli({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}).exit_code, 0);
  }
};

}  // namespace

TEST_F(ExitCodeTest, APlayThatSentNothingFailsNamingTheDevice) {
  std::vector<std::string> devices = {scratch_dir() + "/missing", scratch_dir() + "/plain"};
  write_file("plain", "not a device");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  devices.push_back(scratch_dir() + "/fifo");
  if (geteuid() == 0) {
    ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
    devices.push_back(scratch_dir() + "/null");
  }
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    const CliRun run = run_cli({"--device", device, "play", "tv.ir", "Power"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(count_of(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find("nothing was sent: " + device), std::string::npos) << run.err;
  }
}

// A device that cannot be used is told once in the log of the run, which then
// neither samples nor sends, and fails naming it.
TEST_F(ExitCodeTest, ADeadDeviceIsToldOnceAndTheRunFails) {
  const std::string device = scratch_dir() + "/missing";
  const std::string told = device + ": cannot open: No such file or directory; it reads as silent";
  const std::vector<std::vector<std::string>> runs = {{"--device", device, "learn", "tv.ir"},
                                                      {"--device", device, "play", "tv.ir", "Power"}};
  const std::string before = read_file("tv.ir");
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[2]);
    const CliRun run = run_cli(arguments);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(count_of(run.out, told), 1u) << run.out;
    EXPECT_EQ(run.out.find("timer failure"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file("tv.ir"), before);
}

TEST_F(ExitCodeTest, ACountBeyondOneBufferIsSentWholeAndValuesThatMakeNoSignalAreRefused) {
  // Without a repeat code every copy is the whole key, so the copies can be counted by their pulses.
  std::string whole_copies = read_file("tv.ir");
  const std::size_t repeat = whole_copies.find("RepeatCode=");
  ASSERT_NE(repeat, std::string::npos);
  whole_copies.erase(repeat + std::strlen("RepeatCode="), whole_copies.find('\r', repeat) - repeat - std::strlen("RepeatCode="));
  write_file("tv.ir", whole_copies);
  CliRun run = run_cli({"--simulate", "--sim-output", "one.mode2", "play", "tv.ir", "Power", "--count", "1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = run_cli({"--simulate", "--sim-output", "many.mode2", "play", "tv.ir", "Power", "--count", "100"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(count_of(read_file("many.mode2"), "pulse"), 100 * count_of(read_file("one.mode2"), "pulse"));

  const std::string remote = read_file("tv.ir");
  const struct {
    const char* key;
    const char* value;
    const char* said;
  } cases[] = {
      {"Repeat", "2147483648", "Repeat) is 2147483648, more than the 1000"},
      {"Repeat", "0", "Repeat) is 0"},
      {"DataClock", "0", "DataClock is 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    std::string changed = remote;
    const std::size_t at = changed.find(std::string(c.key) + "=");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, changed.find('\r', at) - at, std::string(c.key) + "=" + c.value);
    write_file("bad.ir", changed);
    run = run_cli({"--simulate", "--sim-output", "none.mode2", "play", "bad.ir", "Power"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(vantrel_test::file_exists("none.mode2"));
  }
}

TEST_F(ExitCodeTest, ControlCharactersOfAPathAreEscapedWhereverItIsPrinted) {
  const std::string hostile = scratch_dir() + "/\x1b]0;owned\x07\x1b[2J";
  const CliRun run = run_cli({"--device", hostile, "play", "tv.ir", "Power"});
  EXPECT_EQ(run.exit_code, 1);
  for (const std::string& text : {run.out, run.err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  }
  EXPECT_NE(run.err.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << run.err;
}

// A recording whose only time unit is longer than a second would make a remote
// of DataClock 0 (whole bits per second), which plays every button as one long
// mark: the import refuses it and leaves the target as it was.
TEST_F(ExitCodeTest, AnImportThatWouldGiveDataClockZeroIsRefusedAndWritesNothing) {
  write_file("long.mode2", "pulse 1500000\n");
  const std::string before = read_file("tv.ir");
  const CliRun run = run_cli({"import", "long.mode2", "tv.ir"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(count_of(run.err, "\n"), 1u) << run.err;
  EXPECT_NE(run.err.find("long.mode2: gives DataClock 0.67"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("tv.ir"), before);
}
