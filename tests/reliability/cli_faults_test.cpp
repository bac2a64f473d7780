// vantrel-cli on remotes it cannot read whole, run many at once, and on
// targets where a save would lose work: it refuses in one line naming the
// file and the reason, and the file keeps every byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "signal/mode2.h"
#include "storage/remote_file.h"
#include "storage/storage_fixture.h"
#include "support/test_env.h"

using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

constexpr char kRemote[] = "[General]\r\nFiller=38000\r\nDataClock=1000\r\n\r\n[Buttons]\r\n          Power=0101\r\n\r\n";

std::string utf16(const std::string& text) {
  std::string wide = "\xff\xfe";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

std::string buttons(int count) {
  std::string text = "[General]\r\nFiller=38000\r\nDataClock=1000\r\n[Buttons]\r\n";
  for (int i = 0; i < count; ++i) text += "key" + std::to_string(i) + "=0101\r\n";
  return text;
}

std::string garbage() {
  std::mt19937 random(5);
  std::string bytes(20000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() % 256);
  return bytes;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class CliFaultTest : public testing::Test {
 protected:
  void SetUp() override { write_file("vantrel.ini", read_file(source_path("config/vantrel.ini"))); }
};

}  // namespace

TEST_F(CliFaultTest, ACommandThatChangesARemoteItCannotReadWholeRefusesAndLeavesItAsItWas) {
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } files[] = {
      {"UTF-16 text", utf16(kRemote), "NUL byte"},
      {"a remote padded past 4 MB", kRemote + std::string(4 * 1024 * 1024, '\n'), "4 MB"},
      {"binary garbage", garbage(), "no text"},
      {"text that is no remote", "just some notes\nabout the TV\n", "no remote file"},
      {"more buttons than a remote holds", buttons(300), "256"},
      {"a code longer than a code can be", "[Buttons]\r\nPower=" + std::string(1500, '1') + "\r\n", "1023"},
      {"a name longer than a name can be", "[Buttons]\r\n" + std::string(2100, 'x') + "=01\r\n", "63"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"optimise", "remote.ir"},
      {"add", "remote.ir", "--name", "Mute", "NEC1", "D=4", "F=9"},
      {"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir", "--name", "Mute"},
  };
  for (const auto& file : files) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(file.what) + ", " + command[command[0] == "--simulate" ? 3 : 0]);
      write_file("remote.ir", file.bytes);
      const CliRun run = run_cli(command);
      EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
      EXPECT_EQ(lines(run.err), 1) << run.err;
      EXPECT_EQ(run.err.rfind("vantrel-cli: remote.ir: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(file.reason), std::string::npos) << run.err;
      EXPECT_TRUE(read_file("remote.ir") == file.bytes) << "the file was changed";
    }
  }
}

TEST_F(CliFaultTest, ShowAndDecodeOfWhatIsNoRemoteOrRecordingFail) {
  write_file("zeros", std::string(5000, '\0'));
  write_file("notes.txt", "just some notes\n");
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"show", "zeros"}, {"show", "notes.txt"}, {"decode", "zeros"}, {"decode", "/dev/zero"}, {"show", "/dev/zero"}}) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    const CliRun run = run_cli(command);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(command[1]), std::string::npos) << run.err;
  }
}

TEST_F(CliFaultTest, LearnWithAPlotThatCannotBeWrittenSavesNoButton) {
  write_file("remote.ir", kRemote);
  const CliRun run =
      run_cli({"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir", "--plot", "missing/x.svg"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("missing/x.svg"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("remote.ir"), kRemote);
}

// Sixteen runs adding to one remote at once, twenty times over: every button
// a run reported as added is in the file.
TEST_F(CliFaultTest, RunsAddingToOneRemoteAtOnceLoseNoButton) {
  constexpr int kRuns = 16;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_file("shared.ir", "[Buttons]\r\n");
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const std::string folder = "run" + std::to_string(i);
        // Each run its own folder for the output files that run_cli keeps.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) _exit(3);
        if (chdir(folder.c_str()) != 0) _exit(3);
        const CliRun run = run_cli({"add", "../shared.ir", "--name", "key" + std::to_string(i), "NEC1", "D=4",
                                    "F=" + std::to_string(i)});
        if (run.exit_code != 0) std::fprintf(stderr, "%s%s", run.out.c_str(), run.err.c_str());
        _exit(run.exit_code == 0 ? 0 : 1);
      }
      children.push_back(child);
    }
    std::set<std::string> added;
    for (int i = 0; i < kRuns; ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(children[static_cast<std::size_t>(i)], &status, 0), children[static_cast<std::size_t>(i)]);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) added.insert("key" + std::to_string(i));
    }
    EXPECT_EQ(added.size(), static_cast<std::size_t>(kRuns));
    const Result<RemoteRead> read = read_remote_file("shared.ir");
    ASSERT_TRUE(read);
    std::set<std::string> in_file;
    for (const RemoteButton& button : read->remote.buttons) in_file.insert(button.name);
    for (const std::string& name : added) EXPECT_TRUE(in_file.count(name) == 1) << name << " is lost";
    EXPECT_EQ(read->remote.buttons.size(), added.size());
  }
}

// Inputs that never end, or never start: each reader refuses at once, naming the file.
TEST_F(CliFaultTest, ReadersEndAtOnceOnDevicesFifosAndFilesOfNothing) {
  ASSERT_EQ(mkfifo("nobody-writes", 0600), 0);
  write_file("sparse", "");
  ASSERT_EQ(truncate("sparse", 4LL * 1024 * 1024 * 1024), 0);
  write_file("zeros.mode2", std::string(100000, '\0'));
  write_file("remote.ir", kRemote);
  const std::string cli = VANTREL_CLI_PROGRAM;
  std::vector<std::vector<std::string>> runs = {
      {cli, "decode", "/dev/zero"},
      {cli, "decode", "nobody-writes"},
      {cli, "decode", "sparse"},
      {cli, "decode", "zeros.mode2"},
      {cli, "show", "nobody-writes"},
      {cli, "import", "nobody-writes", "new.ir"},
      {cli, "--simulate", "--sim-input", "/dev/zero", "learn", "new.ir"},
      {cli, "--simulate", "--sim-input", "nobody-writes", "learn", "new.ir"},
      {cli, "--simulate", "--sim-input", "sparse", "learn", "new.ir"},
  };
#ifdef VANTREL_SIM_PROGRAM
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  runs.push_back({VANTREL_SIM_PROGRAM, "--remote", "/dev/zero"});
#endif
  for (const std::vector<std::string>& arguments : runs) {
    const std::string& input = *std::find_if(arguments.begin() + 1, arguments.end(), [](const std::string& a) {
      return a == "/dev/zero" || a == "nobody-writes" || a == "sparse" || a == "zeros.mode2";
    });
    SCOPED_TRACE(arguments[1] + " ... " + input);
    std::vector<std::string> timed = {"10"};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    const CliRun run = run_cli(timed, "/usr/bin/timeout");
    EXPECT_TRUE(run.exit_code == 1 || run.exit_code == 2) << run.exit_code << run.out << run.err;  // 124: stopped
    EXPECT_NE(run.err.find(input), std::string::npos) << run.err;
    EXPECT_FALSE(vantrel_test::file_exists("new.ir"));
  }
}

TEST_F(CliFaultTest, AnOverlongLineOfARemoteFileIsOneButtonNotTwo) {
  write_file("remote.ir", "[Buttons]\r\nPower=" + std::string(2100, '1') + "=01\r\nMute=1\r\n");
  const Result<RemoteRead> read = read_remote_file("remote.ir");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->remote.buttons.size(), 2u);
  EXPECT_EQ(read->remote.buttons[0].name, "Power");
  EXPECT_EQ(read->remote.buttons[0].code, std::string(1023, '1'));
  EXPECT_EQ(read->remote.buttons[1].name, "Mute");
  EXPECT_EQ(read->loss, "line 2 has a code longer than 1023 characters");

  // A NUL byte ends its line's text, as the window's fields end there.
  write_file("remote.ir", std::string("[Device]\r\nModel=  RC 5 \0\0x\r\n", 25));
  const Result<RemoteRead> nul = read_remote_file("remote.ir");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->remote.model, "RC 5");
  EXPECT_EQ(nul->loss, "line 2 holds a NUL byte, so the file is no text");
}

TEST_F(CliFaultTest, AnOverlongLineOfAMode2FileIsAnErrorNotASilentEnd) {
  const struct {
    const char* what;
    std::string line;
    bool refused;
  } cases[] = {
      {"a long comment", "# " + std::string(1000, 'c'), false},
      {"a long blank line", std::string(1000, ' '), true},
      {"a long entry", "space " + std::string(300, '0') + "5", true},
      {"a NUL byte", std::string("space 5\0", 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("press.mode2", "pulse 900\n" + c.line + "\nspace 500\npulse 600\n");
    const Result<TimingSequence> read = load_mode2("press.mode2");
    if (c.refused) {
      ASSERT_FALSE(read);
      EXPECT_NE(read.message().find("press.mode2: line 2: "), std::string::npos) << read.message();
    } else {
      ASSERT_TRUE(read) << read.message();
      EXPECT_EQ(read->count(), 3u);
    }
  }
}

TEST_F(CliFaultTest, ANameThatIsTakenIsRefusedUnlessReplaced) {
  const std::vector<std::string> learn = {"--simulate", "--sim-sample", "nec-power", "learn", "tv.ir"};
  const auto names = [] {
    std::vector<std::string> found;
    const Result<RemoteRead> read = read_remote_file("tv.ir");
    if (!read) return found;
    for (const RemoteButton& button : read->remote.buttons) found.push_back(button.name);
    return found;
  };
  ASSERT_EQ(run_cli({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}).exit_code, 0);
  ASSERT_EQ(run_cli({"add", "tv.ir", "--name", "Mute", "NEC1", "D=4", "F=9"}).exit_code, 0);
  const std::string two = read_file("tv.ir");
  const struct {
    std::vector<std::string> arguments;
  } refused[] = {
      {{"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=10"}},
      {{"--simulate", "--sim-sample", "nec-power", "learn", "tv.ir", "--name", "Mute"}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.arguments[r.arguments[0] == "add" ? 0 : 3]);
    const CliRun run = run_cli(r.arguments);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("already; give --replace"), std::string::npos) << run.err;
    EXPECT_EQ(read_file("tv.ir"), two);
  }
  // Replaced in place.
  const CliRun replaced = run_cli({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=10", "--replace"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "Power: NEC1 D=4 F=10\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"Power", "Mute"}));

  // The capture's own name is taken by the second learn without a name.
  write_file("tv.ir", "[Buttons]\r\n");
  EXPECT_EQ(run_cli(learn).exit_code, 0);
  const std::string one = read_file("tv.ir");
  EXPECT_EQ(run_cli(learn).exit_code, 1);
  EXPECT_EQ(read_file("tv.ir"), one);
  std::vector<std::string> again = learn;
  again.push_back("--replace");
  EXPECT_EQ(run_cli(again).exit_code, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"New IR key"});
}

TEST_F(CliFaultTest, AnImportCountsEveryButtonItLeftOut) {
  const std::string nec = read_file(source_path("tests/data/formats/codes.txt"));
  const std::string power = nec.substr(0, nec.find('\n', nec.find("Power:")) + 1);
  write_file("codes.txt", power + "Odd: 7000 006D 0000 0001 0015 0015\nOther: 7000 006D 0000 0001 0015 0015\n");
  const CliRun run = run_cli({"import", "codes.txt", "tv.ir"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("imported 1 buttons from codes.txt (Pronto Hex), 2 left out"), std::string::npos) << run.out;
}

TEST_F(CliFaultTest, ALearnAtOtherClocksKeepsTheRemotesClocksOrIsRefusedNamingBoth) {
  ASSERT_EQ(run_cli({"--simulate", "--sim-sample", "nec-power", "learn", "tv.ir", "--name", "A"}).exit_code, 0);
  const RemoteRead first = read_remote_file("tv.ir").value();
  // The same button read by a port a little slower: other clocks, the same code at the remote's.
  CliRun run = run_cli({"--simulate", "--sim-sample", "nec-power", "--sim-rate", "690000", "learn", "tv.ir", "--name", "B"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const RemoteRead second = read_remote_file("tv.ir").value();
  EXPECT_EQ(second.remote.data_clock, first.remote.data_clock);
  EXPECT_EQ(second.remote.filler, first.remote.filler);
  ASSERT_EQ(second.remote.buttons.size(), 2u);
  EXPECT_EQ(second.remote.buttons[1].code, second.remote.buttons[0].code);

  const std::string before = read_file("tv.ir");
  run = run_cli({"--simulate", "--sim-sample", "rc5-power", "learn", "tv.ir", "--name", "C"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("DataClock=" + first.remote.data_clock), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("does not fit"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("tv.ir"), before);
}

// Run as root, an export to a device node must not replace the node with a file.
TEST_F(CliFaultTest, AnExportToADeviceNodeWritesIntoItAndLeavesItANode) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "private device nodes need root";
  }
  ASSERT_EQ(run_cli({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}).exit_code, 0);
  ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  const CliRun run = run_cli({"export", "tv.ir", "null", "--format", "mode2"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(stat("null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A full disk (here: a file size limit that the programs inherit) is named on
// standard error by every command that saves, and the old file stays whole.
TEST_F(CliFaultTest, ASaveOnAFullDiskNamesTheReasonAndKeepsTheOldFile) {
  write_file("codes.txt", read_file(source_path("tests/data/formats/codes.txt")));
  const std::string empty = "[Buttons]\r\n" + std::string(50, ' ') + "\r\n";
  std::string random_bits;
  std::mt19937 random(3);
  for (int i = 0; i < 600; ++i) random_bits += random() % 2 == 0 ? '0' : '1';
  const struct {
    std::vector<std::string> arguments;
    std::string remote;
  } commands[] = {
      {{"add", "remote.ir", "--name", "Mute", "NEC1", "D=4", "F=9"}, empty},
      {{"optimise", "remote.ir"}, "[Buttons]\r\nold=" + random_bits + "\r\n"},
      {{"import", "codes.txt", "remote.ir"}, empty},
      {{"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir", "--name", "Mute"}, empty},
  };
  for (const auto& c : commands) {
    const std::vector<std::string>& command = c.arguments;
    SCOPED_TRACE(command[command[0] == "--simulate" ? 3 : 0]);
    write_file("remote.ir", c.remote);
    const std::string before = read_file("remote.ir");
    CliRun run{};
    {
      storage_test::FileSizeLimit full_disk(200);
      run = run_cli(command);
    }
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("remote.ir"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(read_file("remote.ir"), before);
  }
}
