// vantrel-cli run as a user runs it, from a scratch folder holding the shipped
// vantrel.ini, always on the simulated adapter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_run.h"
#include "irp/protocol_engine.h"
#include "signal/compare.h"
#include "signal/mode2.h"
#include "sim/sample_remotes.h"
#include "signal/timing.h"
#include "support/test_env.h"
#include "text/cp1251.h"


using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

// The arguments are quoted one by one, so an empty argument or one with a space in it can be told
// apart in a failure message.
std::string describe(const std::vector<std::string>& arguments, const CliRun& run) {
  std::string text = "vantrel-cli";
  for (const std::string& argument : arguments) text += " '" + argument + "'";
  return text + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
}

// Takes the first list by value, so the caller's list stays as it was. Order matters to the
// command line: tests put options before the command with one call and add options after it with
// another.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Counts newline characters, not pieces of text: a message without a final newline counts as 0, so
// a result of 1 means one finished line.
int line_count(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// What show printed: the header values by key and the buttons in order.
struct ShownButton {
  std::string name;
  // Stays empty when show printed no Code line for the button.
  std::string code;
  // The tests compare this rather than the code once a remote is optimised, since optimising
  // shortens the codes but must keep the bits.
  std::string bits;
};

// Lines that are not a button's name, Code or Bits land in the header under their key, leading
// spaces included. A key seen twice keeps its last value.
struct Shown {
  std::map<std::string, std::string> header;
  // The number in "Button N" is dropped, so the place in this list is the only record of the
  // order.
  std::vector<ShownButton> buttons;
};

// Lines "Key:  value"; a button's own lines are indented under "Button N:  name".
Shown parse_show(const std::string& out) {
  Shown shown;
  std::size_t start = 0;
  // Only text that ends in a newline is read: after the last newline find returns npos and the
  // loop stops, leaving any unfinished line out.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    // The first colon splits the line, so a value that holds a colon itself is kept whole.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    // When nothing but spaces follows the colon, find_first_not_of gives npos and the value
    // becomes empty instead of substr throwing. An empty Prefix is read this way.
    const std::size_t value_start = line.find_first_not_of(' ', colon + 1);
    const std::string value = value_start == std::string::npos ? "" : line.substr(value_start);
    // rfind with position 0 is a test for a prefix. "Button 2:  Громкость +" has the key "Button
    // 2" and starts a new entry named "Громкость +"; the Code and Bits lines after it fill that
    // last entry.
    if (key.rfind("Button ", 0) == 0)
      shown.buttons.push_back({value, "", ""});
    else if (key == "  Code" && !shown.buttons.empty())
      shown.buttons.back().code = value;
    else if (key == "  Bits" && !shown.buttons.empty())
      shown.buttons.back().bits = value;
    else
      shown.header[key] = value;
  }
  return shown;
}

// A 0 bit is silence, so zeroes at the end only lengthen the pause after a code. "1101000" becomes
// "1101", and a code of zeroes alone becomes empty.
std::string without_final_zeroes(std::string bits) {
  while (!bits.empty() && bits.back() == '0') bits.pop_back();
  return bits;
}

TimingSequence read_timings(const std::string& path) {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. A file that
  // does not load gives an empty sequence, and the failure recorded here tells the reason.
  Result<TimingSequence> sequence = load_mode2(path);
  EXPECT_TRUE(sequence) << sequence.message();
  return sequence ? std::move(sequence).value() : TimingSequence{};
}

// Entries alternate and start with a mark, so the count is halved and rounded up: 5 entries hold 3
// marks, and so do 6.
std::size_t marks_in(const TimingSequence& sequence) { return (sequence.count() + 1) / 2; }

// A played press matches a sample frame when every mark and space lasts as
// long within one bit time of the learned clock.
void expect_same_timings(const TimingSequence& played, const TimingSequence& frame, double bit_us,
                         const std::string& what) {
  // The counts must agree before the loop, which indexes both sequences by the frame's count. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(played.count(), frame.count()) << what;
  for (std::uint32_t i = 0; i < frame.count(); ++i)
    EXPECT_NEAR(played.durations_us[i], frame.durations_us[i], bit_us) << what << ", entry " << i;
}

// A small remote in code page 1251 as the window writes it; each code
// "11110000" sends one mark of four bit times.
std::string small_remote(const char* repeat) {
  // The whole text is converted at once, so the Cyrillic manufacturer and button name reach the
  // file as single bytes. The repeat argument is pasted in as text. At 1000 bit/s a bit lasts 1000
  // us, so each code is a mark of 4000 us and a space of 4000 us.
  return utf8_to_cp1251(std::string("[General]\r\nFiller=36000.00\r\nDataClock=1000.00\r\nRepeat=") + repeat +
                        "\r\nPrefix=\r\nSuffix=\r\nRepeatCode=\r\n\r\n"
                        "[Device]\r\nClass=TV\r\nManufacturer=Рубин\r\nModel=\r\nComment=\r\n\r\n"
                        "[Buttons]\r\n          Power=11110000\r\n    Громкость +=11110000\r\n\r\n");
}

// Shared ground for the tests. Files are named relative to the current folder, and each run of the
// program is a separate process, so the files are what carries state from one run to the next.
class CliTest : public testing::Test {
 protected:
  // Written anew before each test, because some tests edit or delete the settings and the next one
  // must start from the shipped values.
  void SetUp() override { write_file("vantrel.ini", read_file(source_path("config/vantrel.ini"))); }

  // A wrong exit code is recorded with the full command line and output, but the run is still
  // returned and the test goes on, so later checks can fail as well.
  CliRun expect_run(const std::vector<std::string>& arguments, int exit_code) {
    CliRun run = run_cli(arguments);
    EXPECT_EQ(run.exit_code, exit_code) << describe(arguments, run);
    return run;
  }

  // The simulator's options come before the command and the name after it. Calling this again with
  // the same remote adds a button to that file instead of starting a new one.
  CliRun learn(const std::string& remote, const std::string& sample, const std::string& name) {
    return expect_run({"--simulate", "--sim-sample", sample, "learn", remote, "--name", name}, 0);
  }
};

// The parameter is a protocol name as the sample table spells it; the test picks its samples by
// comparing against that text.
class SampleRemoteTest : public CliTest, public testing::WithParamInterface<const char*> {};

// The whole round of a remote: each sample button of one protocol learned into
// one file (carrier and bit clock belong to the remote), shown, optimised,
// and each button played back as the sample sent it.
TEST_P(SampleRemoteTest, LearnsShowsOptimisesAndPlaysEveryButton) {
  std::vector<const SampleButton*> samples;
  // One side is made a std::string so that the text is compared and not two pointers. The address
  // of each entry is kept, so sample_button has to return a reference to something that outlives
  // this loop.
  for (int i = 0; i < sample_button_count(); ++i)
    if (std::string(sample_button(i).protocol) == GetParam()) samples.push_back(&sample_button(i));
  // With fewer than two buttons there would be nothing to share between codes, and samples[0] is
  // used further down.
  ASSERT_GE(samples.size(), 2u);

  for (const SampleButton* sample : samples) {
    const CliRun run = learn("remote.ir", sample->name, sample->name);
    EXPECT_NE(run.out.find("sampling...done @"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
  }
  // Read back before optimise rewrites the file, since these bits and lengths are the reference
  // for everything checked afterwards.
  const Shown learned = parse_show(expect_run({"show", "remote.ir"}, 0).out);
  // Must hold before the loop, which walks both lists with one index. Buttons are expected in the
  // order they were learned.
  ASSERT_EQ(learned.buttons.size(), samples.size());
  std::size_t learned_length = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(learned.buttons[i].name, samples[i]->name);
    EXPECT_EQ(learned.buttons[i].bits, learned.buttons[i].code);  // a capture stores plain bits
    learned_length += learned.buttons[i].code.size();
  }
  EXPECT_EQ(learned.header.at("Repeat"), "5");
  // The length of one bit in microseconds, which is also the tolerance when playback is compared:
  // a DataClock of 1773.05 gives 564 us.
  const double bit_us = 1e6 / std::atof(learned.header.at("DataClock").c_str());
  // The learned carrier may be off by one percent, for instance 380 Hz at 38000 Hz.
  EXPECT_NEAR(std::atof(learned.header.at("Filler").c_str()), samples[0]->carrier_hz,
              samples[0]->carrier_hz / 100);

  // Without --output the remote is rewritten in place, so the show that follows reads the
  // optimised file under the same name.
  const CliRun optimised = expect_run({"optimise", "remote.ir"}, 0);
  EXPECT_NE(optimised.out.find("optimizing..."), std::string::npos) << optimised.out;
  Shown shorter = parse_show(expect_run({"show", "remote.ir"}, 0).out);
  ASSERT_EQ(shorter.buttons.size(), samples.size());
  // Prefix and Suffix are stored once for the whole remote, so they are added once and not per
  // button. The [] operator turns a missing key into an empty string, which is why shorter is not
  // const.
  std::size_t optimised_length = shorter.header["Prefix"].size() + shorter.header["Suffix"].size();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(shorter.buttons[i].name, samples[i]->name);
    // Code may now lack what moved into Prefix and Suffix, so the bits are compared. Only the
    // silence at the end may differ in length.
    EXPECT_EQ(without_final_zeroes(shorter.buttons[i].bits), without_final_zeroes(learned.buttons[i].bits))
        << samples[i]->name;
    optimised_length += shorter.buttons[i].code.size();
  }
  // The shared parts are counted in, so moving bits from the codes into Prefix or Suffix is not
  // enough by itself: the total has to fall below half.
  EXPECT_LT(optimised_length, learned_length / 2);

  // Plays from the optimised file. --count 1 overrides the stored Repeat of 5, so what is sent can
  // be held against the sample's single frame.
  for (const SampleButton* sample : samples) {
    const std::string sent = std::string(sample->name) + ".mode2";
    expect_run({"--simulate", "--sim-output", sent, "play", "remote.ir", sample->name, "--count", "1"}, 0);
    expect_same_timings(read_timings(sent), sample->frame, bit_us, sample->name);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SampleRemoteTest, testing::Values("NEC", "RC-5", "SIRC-12"),
                         [](const testing::TestParamInfo<const char*>& protocol) {
                           std::string name = protocol.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "RC-5" becomes "RC5" and "SIRC-12" becomes "SIRC12".
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(CliTest, LearnSucceedsOnlyWhenTheCaptureHeldAClearCode) {
  static TimingSequence press;
  // A static object keeps its contents for the life of the process, so it is emptied before use;
  // otherwise a repeated run would append a second frame to the first.
  press.clear();
  for (std::uint32_t i = 0; i < sample_button(0).frame.count(); ++i)
    press.durations_us.push_back(sample_button(0).frame.durations_us[i]);
  const Status saved = save_mode2("press.mode2", press);
  ASSERT_TRUE(saved) << saved.message();

  // The options go in front of "learn remote.ir". The exit code also decides whether a remote file
  // may exist afterwards.
  struct Case {
    std::vector<std::string> options;
    int exit_code;
  };
  // The order counts: the checks after the loop read the remote.ir left by the last row, so that
  // row has to be the one that learns press.mode2. The jitter row fixes the seed to make its noise
  // repeatable.
  const Case cases[] = {
      {{"--simulate"}, 1},                                                    // the remote sends nothing
      {{"--simulate", "--sim-sample", "nec-power", "--sim-line", "DSR"}, 1},  // wired to another line than RX
      {{"--simulate", "--sim-sample", "nec-power", "--sim-delay", "3000"}, 1},  // starts after the capture
      {{"--simulate", "--sim-sample", "rc5-mute", "--sim-polarity", "light"}, 0},
      {{"--simulate", "--sim-sample", "sony-mute", "--sim-jitter", "5", "--sim-seed", "7"}, 0},
      {{"--simulate", "--sim-input", "press.mode2", "--sim-loop", "--sim-carrier", "40000"}, 0},
  };
  for (const Case& c : cases) {
    // Each case starts without a remote, so a file found afterwards was written by this run and
    // not by an earlier row.
    std::filesystem::remove("remote.ir");
    const std::vector<std::string> arguments = with(c.options, {"learn", "remote.ir"});
    const CliRun run = expect_run(arguments, c.exit_code);
    // Holds for failing rows too: they get as far as the capture, so exit 1 here means that
    // nothing was learned and not that the arguments were refused.
    EXPECT_NE(run.out.find("sampling..."), std::string::npos) << describe(arguments, run);
    EXPECT_EQ(file_exists("remote.ir"), c.exit_code == 0) << describe(arguments, run);
    if (c.exit_code != 0) {
      EXPECT_EQ(line_count(run.err), 1) << run.err;
      EXPECT_NE(run.err.find("remote.ir: no button learned"), std::string::npos) << run.err;
    }
  }
  // The default name, and the mode2 press played back as it was recorded.
  const Shown shown = parse_show(expect_run({"show", "remote.ir"}, 0).out);
  // buttons[0] is read next, so an empty list has to stop the test here.
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(shown.buttons[0].name, "New IR key");
  expect_run({"--simulate", "--sim-output", "sent.mode2", "play", "remote.ir", "New IR key", "--count", "1"},
             0);
  expect_same_timings(read_timings("sent.mode2"), press,
                      1e6 / std::atof(shown.header.at("DataClock").c_str()), "recorded press");
}

// Marks of 141 us between spaces of 5 and 7.6 ms: the plain analysis's bit
// clock window holds none of them; the adaptive one learns the unit, checks
// the code and plays it back as recorded.
TEST_F(CliTest, TheAdaptiveAnalysisLearnsWhatThePlainOneCannotAndChecksIt) {
  // Each copy is ten mark and space pairs, a closing mark and a pause of 50 ms, 22 entries in all.
  // Bits 0, 3, 6 and 9 take the long space and the other six the short one.
  static TimingSequence press;
  press.clear();
  for (int copy = 0; copy < 8; ++copy) {
    for (int bit = 0; bit < 10; ++bit) {
      timing_append(press, true, 141);
      timing_append(press, false, bit % 3 == 0 ? 7590 : 5090);
    }
    timing_append(press, true, 141);
    timing_append(press, false, 50000);
  }
  const Status saved = save_mode2("press.mode2", press);
  ASSERT_TRUE(saved) << saved.message();
  // This local list hides the fixture's learn method for the rest of the test. The runs share it,
  // so a different result comes from the settings or the port rate and not from the command.
  const std::vector<std::string> learn = {"--simulate", "--sim-input",  "press.mode2", "learn",
                                          "remote.ir",  "--name",       "Power",       "--strict"};

  std::string plain = read_file("vantrel.ini");
  // The 10 is the length of "Adaptive=1". The shipped settings must contain exactly that text:
  // without it find returns npos and replace throws.
  plain.replace(plain.find("Adaptive=1"), 10, "Adaptive=0");
  write_file("vantrel.ini", plain);
  const CliRun without = expect_run(learn, 1);
  EXPECT_NE(without.out.find("No data found!"), std::string::npos) << without.out;

  // Puts the shipped settings back, so the adaptive analysis is on for this run and for the slower
  // one at the end.
  write_file("vantrel.ini", read_file(source_path("config/vantrel.ini")));
  const CliRun with_it = expect_run(learn, 0);
  EXPECT_NE(with_it.out.find("self-check: worst deviation "), std::string::npos) << with_it.out;
  EXPECT_EQ(with_it.out.find("WARNING"), std::string::npos) << with_it.out;
  expect_run({"--simulate", "--sim-output", "sent.mode2", "play", "remote.ir", "Power", "--count", "1"}, 0);
  const TimingSequence sent = read_timings("sent.mode2");
  // The first 21 entries are one copy without its pause: ten pairs and the closing mark. The pause
  // is left out because its length belongs to the gap between copies and not to the code.
  const TimingDeviation replay =
      compare_timings(std::span(press.durations_us).first(21), timing_entries(sent), kReceiverTolerance);
  EXPECT_TRUE(replay.within) << "worst " << replay.worst_us << " us at " << replay.worst_index;

  // A slower port learns the same button.
  std::filesystem::remove("remote.ir");
  // --sim-rate is put in front of the same command. The rate is looked for in the log to show that
  // the capture really ran at 400000.
  const CliRun slower = expect_run(with({"--sim-rate", "400000"}, learn), 0);
  EXPECT_NE(slower.out.find("done @ 400000"), std::string::npos) << slower.out;
}

TEST_F(CliTest, LearnKeepsWhatTheFileHeldAndAddsTheButton) {
  // Repeat is 3 here because a remote made by learn gets 5; finding 3 afterwards shows that the
  // old header was kept.
  write_file("remote.ir", small_remote("3"));
  learn("remote.ir", "rc5-power", "Кнопка 1");
  const std::string bytes = read_file("remote.ir");
  // The "=" directly after the name shows that the name is stored whole as a key, and not merely
  // that its letters occur somewhere in the file.
  EXPECT_NE(bytes.find(utf8_to_cp1251("Кнопка 1=")), std::string::npos);
  EXPECT_EQ(bytes.find("Кнопка"), std::string::npos);  // no UTF-8 in the file
  const Shown shown = parse_show(expect_run({"show", "remote.ir"}, 0).out);
  // The two old buttons keep their places and the learned one is added at the end.
  ASSERT_EQ(shown.buttons.size(), 3u);
  EXPECT_EQ(shown.buttons[0].name, "Power");
  EXPECT_EQ(shown.buttons[1].name, "Громкость +");
  EXPECT_EQ(shown.buttons[2].name, "Кнопка 1");
  EXPECT_EQ(shown.header.at("Manufacturer"), "Рубин");
  EXPECT_EQ(shown.header.at("Repeat"), "3");
}

TEST_F(CliTest, PlaySendsTheNamedButtonAsOftenAsAsked) {
  struct Case {
    const char* repeat;  // in the file
    std::vector<std::string> options;
    int exit_code;
    // Each code holds a single run of ones, so the number of marks equals the number of copies
    // sent.
    std::size_t marks;  // one per copy
  };
  // --count wins over the file's Repeat, whether that is larger or 0. With a Repeat of 0 and no
  // --count the command refuses to play.
  const Case cases[] = {
      {"3", {}, 0, 3},
      {"3", {"--count", "1"}, 0, 1},
      {"0", {"--count", "2"}, 0, 2},
      {"0", {}, 1, 0},  // nothing would be sent
  };
  for (const Case& c : cases) {
    write_file("remote.ir", small_remote(c.repeat));
    // Removed for each case, so the check that a refused play wrote nothing cannot be misled by
    // the output of the row before.
    std::filesystem::remove("sent.mode2");
    const std::vector<std::string> arguments =
        with({"--simulate", "--sim-output", "sent.mode2", "play", "remote.ir", "Громкость +"}, c.options);
    const CliRun run = expect_run(arguments, c.exit_code);
    if (c.exit_code != 0) {
      EXPECT_NE(run.err.find("packet count"), std::string::npos) << run.err;
      EXPECT_FALSE(file_exists("sent.mode2"));
      continue;
    }
    const TimingSequence sent = read_timings("sent.mode2");
    EXPECT_EQ(marks_in(sent), c.marks) << describe(arguments, run);
    // The first entry is the mark of the first copy: 4 bits of 1000 us each, with 100 us allowed
    // either way.
    EXPECT_NEAR(sent.durations_us[0], 4000, 100);  // four bits at 1000 bit/s
  }
}

TEST_F(CliTest, FileProblemsAreOneLineNamingTheFile) {
  write_file("remote.ir", small_remote("3"));
  // A folder can be opened for reading but not read, so it reaches another error than a missing
  // file does: "Is a directory".
  std::filesystem::create_directory("folder.ir");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each message is searched for as a part of the error line, so some rows stop before the
  // system's own wording. Button names match by case: "power" does not find "Power".
  const Case cases[] = {
      {{"show", "missing.ir"}, "missing.ir: cannot read: No such file or directory"},
      {{"--simulate", "play", "missing.ir", "Power"}, "missing.ir: cannot read"},
      {{"optimise", "missing.ir"}, "missing.ir: cannot read"},
      {{"show", "folder.ir"}, "folder.ir: cannot read: Is a directory"},
      {{"--simulate", "--sim-sample", "nec-power", "learn", "folder.ir"}, "folder.ir: cannot read"},
      {{"--simulate", "--sim-sample", "nec-power", "learn", "no-such-folder/remote.ir"},
       "no-such-folder/remote.ir: cannot be saved"},
      {{"optimise", "remote.ir", "--output", "no-such-folder/out.ir"},
       "no-such-folder/out.ir: cannot be saved"},
      {{"--simulate", "play", "remote.ir", "power"}, "remote.ir: has no button called \"power\""},
      {{"plot", "missing.ir", "Power", "p.svg"}, "missing.ir: cannot read"},
      {{"plot", "remote.ir", "power", "p.svg"}, "remote.ir: has no button called \"power\""},
      {{"plot", "remote.ir", "Power", "no-such-folder/p.svg"}, "no-such-folder/p.svg: cannot be written"},
      {{"--simulate", "--sim-input", "missing.mode2", "learn", "new.ir"}, "missing.mode2"},
  };
  // Compared again after the loop: no failing command may change the remote, not even optimise
  // when its --output cannot be written.
  const std::string before = read_file("remote.ir");
  for (const Case& c : cases) {
    const CliRun run = expect_run(c.arguments, 1);
    EXPECT_EQ(line_count(run.err), 1) << describe(c.arguments, run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << describe(c.arguments, run);
    // For learn this means that both reading and saving are checked before the capture starts, so
    // a user is not asked to press a button whose result would be lost.
    EXPECT_EQ(run.out.find("sampling"), std::string::npos) << "no capture for a file that cannot be used";
  }
  EXPECT_EQ(read_file("remote.ir"), before);
  EXPECT_FALSE(file_exists("new.ir"));
}

// Plain files stand in for devices here: no test opens a real one.
TEST_F(CliTest, ADeviceThatCannotBeUsedIsOneLogLineAndNoPortIsTouched) {
  // An ordinary file opens without trouble but answers neither ioctl, which takes the program past
  // the open and into the question of what kind of device it is.
  write_file("plain.txt", "");
  // The device is given as a relative name but reported with its full path, so the expected text
  // is built from the current folder.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* device;
    std::string said;
  } cases[] = {
      {"plain.txt", here + "/plain.txt: neither a serial port nor a LIRC device (TIOCMGET: Inappropriate ioctl "
                           "for device; LIRC_GET_FEATURES: Inappropriate ioctl for device); it reads as silent "
                           "and nothing is sent\n"},
      {"no-such-tty", here + "/no-such-tty: cannot open: No such file or directory; it reads as silent and "
                             "nothing is sent\n"},
  };
  // These runs do without --simulate. The unusable device counts as silent, so learn ends as it
  // does with a simulated remote that sends nothing: exit 1 and no file. The device message itself
  // goes to standard output.
  for (const Case& c : cases) {
    const std::vector<std::string> arguments{"--device", c.device, "learn", "remote.ir"};
    const CliRun run = expect_run(arguments, 1);
    EXPECT_NE(run.out.find(c.said), std::string::npos) << describe(arguments, run);
    EXPECT_EQ(run.out.find("I/O ports"), std::string::npos) << describe(arguments, run);
    EXPECT_NE(run.err.find("remote.ir: no button learned"), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists("remote.ir"));
  }
}

TEST_F(CliTest, PlotDrawsAButtonAndLearnDrawsTheCaptureWithTheLearnedCodeOverIt) {
  using vantrel_test::svg_lane_marks;
  using vantrel_test::xpath_count;
  // "11110000" at 1000 bit/s: one mark of 4 ms, then the silence and the pause.
  write_file("remote.ir", small_remote("3") + utf8_to_cp1251("          Пусто=0000\r\n"));
  expect_run({"plot", "remote.ir", "Громкость +", "button.svg"}, 0);
  // The XPath counts below mean something only for a well-formed document, so a broken one stops
  // the test here.
  ASSERT_TRUE(vantrel_test::xml_problems("button.svg").ok) << vantrel_test::xml_problems("button.svg").text;
  EXPECT_EQ(xpath_count("button.svg", svg_lane_marks("code")), 1);
  // Only the four ones of "11110000" are drawn as marks in this lane; the zeroes add none.
  EXPECT_EQ(xpath_count("button.svg", svg_lane_marks("bits")), 4) << "one cell a bit";
  EXPECT_EQ(xpath_count("button.svg", svg_lane_marks("capture")), 0);
  // The picture speaks the language the windows would: English here, Russian in a Russian locale.
  EXPECT_NE(read_file("button.svg").find(" ms</text>"), std::string::npos) << "the time axis is labelled";
  EXPECT_NE(read_file("button.svg").find(">Code</text>"), std::string::npos);
  // Changes this process's own environment, which the program started next inherits. It is unset
  // straight after that run, since the later checks look for English labels such as "Receiver" and
  // "key".
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  expect_run({"plot", "remote.ir", "Громкость +", "button_ru.svg"}, 0);
  unsetenv("LC_ALL");
  EXPECT_NE(read_file("button_ru.svg").find(" мс</text>"), std::string::npos);
  EXPECT_NE(read_file("button_ru.svg").find(">Код</text>"), std::string::npos);
  // A code of zeroes has no mark to draw, so the command fails and leaves no empty picture behind.
  const CliRun silent = expect_run({"plot", "remote.ir", "Пусто", "silent.svg"}, 1);
  EXPECT_NE(silent.err.find("sends nothing"), std::string::npos) << silent.err;
  EXPECT_FALSE(file_exists("silent.svg"));

  // The NEC frame's 34 marks over the capture, around the key frame; its file saved as without --plot.
  expect_run({"--simulate", "--sim-sample", "nec-power", "learn", "nec.ir", "--plot", "learned.svg"}, 0);
  ASSERT_TRUE(vantrel_test::xml_problems("learned.svg").ok);
  // An NEC frame has a lead mark, 32 bits with one mark each and a stop mark: 1 + 32 + 1 = 34.
  EXPECT_EQ(xpath_count("learned.svg", svg_lane_marks("code")), 34);
  EXPECT_EQ(xpath_count("learned.svg", svg_lane_marks("envelope")), 34);
  // The capture shows the modulated light, where each mark is made of many carrier pulses. The
  // bound asks for more than ten per mark on average.
  EXPECT_GT(xpath_count("learned.svg", svg_lane_marks("capture")), 34 * 10) << "carrier pulses, one by one";
  // local-name() is used because SVG elements are in a namespace, which a plain element name in
  // XPath would not match.
  EXPECT_EQ(xpath_count("learned.svg", "//*[local-name()=\"rect\"][@class=\"frame key\"]"), 1);
  for (const char* text : {">Receiver</text>", ">key</text>", " ms)</text>"})
    EXPECT_NE(read_file("learned.svg").find(text), std::string::npos) << text;
  EXPECT_EQ(parse_show(expect_run({"show", "nec.ir"}, 0).out).buttons.size(), 1u);

  // Nothing learned: the capture is drawn all the same, to show why.
  const CliRun nothing = expect_run({"--simulate", "learn", "none.ir", "--plot", "nothing.svg"}, 1);
  EXPECT_EQ(line_count(nothing.err), 1) << nothing.err;
  ASSERT_TRUE(vantrel_test::xml_problems("nothing.svg").ok);
  // The lane's own group is counted here and not its marks: a silent capture still has its lane,
  // while the code lane is absent altogether.
  EXPECT_EQ(xpath_count("nothing.svg", "//*[local-name()=\"g\"][@id=\"lane-capture\"]"), 1);
  EXPECT_EQ(xpath_count("nothing.svg", "//*[local-name()=\"g\"][@id=\"lane-code\"]"), 0);
}

TEST_F(CliTest, UnreadableRemoteIsNotSavedOver) {
  write_file("remote.ir", small_remote("3"));
  // Mode 0200 lets the owner write but not read, so saving over the file would succeed. What
  // protects it is that learn stops when reading fails.
  ASSERT_EQ(chmod("remote.ir", 0200), 0);
  // Run as an unprivileged user, since root reads every file; a copy of the
  // program beside the file, since the build folder may be closed to that user.
  std::filesystem::copy_file(VANTREL_CLI_PROGRAM, "vantrel-cli");
  // The lambda captures nothing and so cannot use the fixture's expect_run, which would start the
  // build folder's program anyway. It calls run_cli with the copy and checks the exit code itself.
  vantrel_test::as_unprivileged_user([] {
    const std::vector<std::string> arguments = {"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir"};
    const CliRun run = run_cli(arguments, "./vantrel-cli");
    EXPECT_EQ(run.exit_code, 1) << describe(arguments, run);
    EXPECT_NE(run.err.find("remote.ir: cannot read: Permission denied"), std::string::npos) << run.err;
  });
  // Reading has to be allowed again before the contents can be compared.
  ASSERT_EQ(chmod("remote.ir", 0600), 0);
  EXPECT_EQ(read_file("remote.ir"), small_remote("3"));
}

// Without a vantrel.ini in the current folder the user's own is used: made from
// the shipped file the first time, and named in the log. The dumps stay here.
TEST_F(CliTest, WithoutSettingsHereTheUsersOwnAreUsed) {
  // Takes away the file that SetUp wrote, as settings in the current folder would be used first.
  std::filesystem::remove("vantrel.ini");
  // XDG_CONFIG_HOME must be set when this test runs, because a std::string may not be built from a
  // null pointer.
  const std::string user_file = std::string(std::getenv("XDG_CONFIG_HOME")) + "/vantrel/vantrel.ini";
  // Any earlier copy is deleted so that the next run has to create it, which is the case its log
  // line reports.
  std::filesystem::remove(user_file);

  const CliRun first = learn("remote.ir", "rc5-power", "Power");
  // The log must begin with this text: the settings line comes before the capture starts, with
  // nothing in front of it.
  EXPECT_EQ(first.out.rfind("Settings file \"" + user_file + "\", a copy of \"" +
                                source_path("config/vantrel.ini") + "\"\nsampling...",
                            0),
            0u)
      << first.out;
  EXPECT_EQ(first.err, "");
  const std::string shipped = read_file(source_path("config/vantrel.ini"));
  const std::string copied = read_file(user_file);
  // Compared only from "DisableInterrupts" on, so the copy may differ from the shipped file above
  // that point.
  EXPECT_EQ(copied.substr(copied.find("DisableInterrupts")), shipped.substr(shipped.find("DisableInterrupts")));
  EXPECT_FALSE(file_exists("vantrel.ini"));
  EXPECT_TRUE(file_exists("ir_data.raw"));

  const CliRun play =
      expect_run({"--simulate", "--sim-output", "sent.mode2", "play", "remote.ir", "Power", "--count", "1"}, 0);
  // On the second run the file exists, so the line no longer says that it is a copy, and it is the
  // whole output.
  EXPECT_EQ(play.out, "Settings file \"" + user_file + "\"\n");
  // show does not report a settings file, so its output stays just the remote.
  EXPECT_EQ(expect_run({"show", "remote.ir"}, 0).out.find("Settings file"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndAOneLineHint) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The rows cover the command, its arguments, option values and options that do not go together.
  // Where a value is at fault, the expected message quotes it. The name of 64 letters is one over
  // the limit of 63.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate", "remote.ir"}, "unknown command 'frobnicate'"},
      {{"--colour", "show", "remote.ir"}, "unknown option --colour"},
      {{"learn"}, "learn needs REMOTE.ir"},
      {{"play", "remote.ir"}, "play needs REMOTE.ir BUTTON"},
      {{"plot", "remote.ir", "Power"}, "plot needs REMOTE.ir BUTTON OUT.svg"},
      {{"play", "remote.ir", "Power", "--plot", "p.svg"}, "--plot is an option of learn only"},
      {{"learn", "remote.ir", "--plot", ""}, "--plot: OUT.svg is an empty name"},
      {{"show", "a.ir", "b.ir"}, "unexpected argument 'b.ir'"},
      {{"--simulate", "--sim-duty", "150", "learn", "remote.ir"}, "--sim-duty: '150'"},
      {{"--simulate", "--sim-carrier", "fast", "learn", "remote.ir"}, "--sim-carrier: 'fast'"},
      {{"--simulate", "--sim-line", "USB", "learn", "remote.ir"}, "--sim-line: 'USB'"},
      {{"--simulate", "--sim-receiver", "smart", "learn", "remote.ir"}, "--sim-receiver: 'smart'"},
      {{"--simulate", "--sim-noise", "2", "learn", "remote.ir"}, "--sim-noise: '2'"},
      {{"--simulate", "--sim-seed", "-1", "learn", "remote.ir"}, "--sim-seed: '-1'"},
      {{"--simulate", "--sim-delay"}, "--sim-delay needs a value"},
      {{"--simulate=yes", "learn", "remote.ir"}, "--simulate takes no value"},
      {{"--simulate", "--sim-sample", "nec-powr", "learn", "remote.ir"}, "--sim-sample: no built-in sample"},
      {{"--sim-sample", "nec-power", "learn", "remote.ir"}, "--sim-sample needs --simulate"},
      {{"--simulate", "--sim-sample", "nec-power", "--sim-input", "a.mode2", "learn", "remote.ir"},
       "together"},
      {{"--simulate", "--sim-loop", "--sim-sample", "nec-power", "learn", "remote.ir"}, "--sim-loop"},
      {{"--device", "/dev/ttyS0", "--simulate", "learn", "remote.ir"},
       "--device and --simulate cannot be used together"},
      {{"--device=", "learn", "remote.ir"}, "--device: '' is not a device path"},
      {{"--simulate", "--sim-output", "o.mode2", "learn", "remote.ir"},
       "--sim-output is an option of play only"},
      {{"show", "remote.ir", "--count", "2"}, "--count is an option of play only"},
      {{"play", "remote.ir", "Power", "--count", "0"}, "--count: '0'"},
      {{"learn", "remote.ir", "--name", "a=b"}, "--name: 'a=b' contains \"=\""},
      {{"learn", "remote.ir", "--name", " Power"}, "starts or ends with a space"},
      {{"learn", "remote.ir", "--name", std::string(64, 'x')}, "longer than 63 characters"},
      {{"learn", "remote.ir", "--name", "Лампа 💡"}, "code page 1251 lacks"},
  };
  const std::string settings = read_file("vantrel.ini");
  for (const Case& c : cases) {
    // Exit code 2 is kept for a wrong command line, while 1 stands for a correct one that failed.
    const CliRun run = expect_run(c.arguments, 2);
    EXPECT_EQ(line_count(run.err), 1) << describe(c.arguments, run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << describe(c.arguments, run);
    // Together with the count of one line, this means that the hint is on the same line as the
    // message.
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Many rows name remote.ir, so its absence shows that the arguments are checked before any file
  // is made.
  EXPECT_FALSE(file_exists("remote.ir"));
  EXPECT_EQ(read_file("vantrel.ini"), settings);
}

TEST_F(CliTest, HelpTellsANewcomerWhatToType) {
  const std::string overview = expect_run({"--help"}, 0).out;
  for (const char* usage : {"learn REMOTE.ir [--name NAME]", "play REMOTE.ir BUTTON [--count N]",
                            "optimise REMOTE.ir [--output OUT.ir]", "show REMOTE.ir",
                            "--sim-receiver raw|demodulating", "Exit status", "Example"})
    EXPECT_NE(overview.find(usage), std::string::npos) << usage;
  // The spaces around the name make sure that a whole entry of the list is found and not the start
  // of a longer name.
  for (int i = 0; i < sample_button_count(); ++i)
    EXPECT_NE(overview.find(std::string("  ") + sample_button(i).name + " "), std::string::npos)
        << sample_button(i).name;

  struct Case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  // Help wins wherever it stands, before or after the command. It also wins over missing
  // arguments: "learn --help" succeeds although learn alone is a usage error.
  const Case cases[] = {
      {{"learn", "--help"}, "usage: vantrel-cli [OPTIONS] learn REMOTE.ir [--name NAME] [--strict]\n"},
      {{"play", "-h"}, "usage: vantrel-cli [OPTIONS] play REMOTE.ir BUTTON [--count N]\n"},
      {{"--help", "optimise"}, "usage: vantrel-cli [OPTIONS] optimise REMOTE.ir [--output OUT.ir]\n"},
      {{"show", "remote.ir", "--help"}, "usage: vantrel-cli [OPTIONS] show REMOTE.ir\n"},
  };
  for (const Case& c : cases) {
    const std::string text = expect_run(c.arguments, 0).out;
    // The 1 keeps the newline in the compared text. Without any newline npos + 1 wraps to 0, the
    // text is empty and the comparison fails.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.first_line);
    EXPECT_NE(text.find("Exit status"), std::string::npos) << text;
  }
  const std::string version = expect_run({"--version"}, 0).out;
  EXPECT_EQ(version.rfind("vantrel-cli ", 0), 0u) << version;
  // "vantrel-cli " is 12 characters long, so the search starts at the number and accepts only
  // digits, dots and the newline.
  EXPECT_EQ(version.find_first_not_of("0123456789.\n", 12), std::string::npos) << version;
}

TEST_F(CliTest, ShowAndDecodeNameWhatEachButtonSends) {
  learn("protocols.ir", "rc5-power", "Power");
  learn("protocols.ir", "rc5-mute", "Тише");
  const std::string shown = expect_run({"show", "protocols.ir"}, 0).out;
  EXPECT_NE(shown.find("  Bits:       "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n  Protocol:   RC5 D=0 F=12\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n  Protocol:   RC5 D=0 F=13\n"), std::string::npos) << shown;
  // For a remote, decode puts the button's name before the protocol; for a recording, further
  // down, there is no name to print.
  EXPECT_EQ(expect_run({"decode", "protocols.ir"}, 0).out, "Power: RC5 D=0 F=12\nТише: RC5 D=0 F=13\n");

  // A recording: what play sent, twice over, with a stretch of nothing known between.
  expect_run({"--simulate", "--sim-output", "power.mode2", "play", "protocols.ir", "Power", "--count", "2"}, 0);
  expect_run({"--simulate", "--sim-output", "mute.mode2", "play", "protocols.ir", "Тише", "--count", "1"}, 0);
  TimingSequence recording = read_timings("power.mode2");
  const TimingSequence mute = read_timings("mute.mode2");
  // The mark flag follows the parity of the count, so the alternation goes on unbroken. After an
  // odd count 60000 is a space, 900 a mark, 9000 a space, 300 a mark and 60000 a space again,
  // which leaves the next press to start on a mark.
  for (std::uint32_t d : {60000u, 900u, 9000u, 300u, 60000u}) timing_append(recording, recording.count() % 2 == 0, d);
  for (std::uint32_t i = 0; i < mute.count(); ++i) timing_append(recording, i % 2 == 0, mute.durations_us[i]);
  const Status saved = save_mode2("pressed.mode2", recording);
  ASSERT_TRUE(saved) << saved.message();
  // Power was played twice but appears once: copies that follow each other are reported as one
  // press.
  EXPECT_EQ(expect_run({"decode", "pressed.mode2"}, 0).out, "RC5 D=0 F=12\nunknown\nRC5 D=0 F=13\n");

  // Timings that match no protocol are a valid answer and exit with 0, unlike a file that cannot
  // be read or understood.
  write_file("noise.mode2", "pulse 100\nspace 200\npulse 7000\n");
  EXPECT_EQ(expect_run({"decode", "noise.mode2"}, 0).out, "unknown\n");
  write_file("garbage.txt", "hello\n");
  const struct {
    const char* file;
    const char* message;
  } failures[] = {{"missing.ir", "missing.ir: cannot read"}, {"garbage.txt", "neither a remote file nor a mode2"}};
  for (const auto& f : failures) {
    const CliRun run = expect_run({"decode", f.file}, 1);
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
  }
}

// Far more timings than a press holds: forty held NEC buttons one after another.
TEST_F(CliTest, DecodeReadsARecordingOfManyPresses) {
  TimingSequence recording;
  std::string expected;
  for (int f = 0; f < 40; ++f) {
    ProtocolParameters given{2, {{"D", 4}, {"F", f}}};
    Signal signal;
    const Status encoded = encode_protocol("NEC1", given, signal);
    ASSERT_TRUE(encoded) << encoded.message();
    TimingSequence press;
    held_press(signal, 2e6, press);
    // A press starts on a mark, so even entries are marks; the space of 200 ms added after it
    // separates it from the next press.
    for (std::uint32_t i = 0; i < press.count(); ++i) timing_append(recording, i % 2 == 0, press.durations_us[i]);
    timing_append(recording, false, 200000);
    // One line per press in the order recorded: repeats within a held press must not add lines,
    // and no press may be lost.
    expected += "NEC1 D=4 F=" + std::to_string(f) + "\n";
  }
  // Guards the purpose of the test: a recording that fitted into kMaxTimings would not show that
  // longer ones are read.
  ASSERT_GT(recording.count(), kMaxTimings);
  const Status saved = save_mode2("held.mode2", recording);
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(expect_run({"decode", "held.mode2"}, 0).out, expected);
}

TEST_F(CliTest, AddMakesAButtonFromAProtocolThatPlaysAsTheProtocol) {
  // The remote does not exist yet, so add creates it. S is left out and is also missing from the
  // answer, while the next button gives S=10 and has it printed.
  CliRun run = expect_run({"add", "tv.ir", "--name", "Power", "NEC1", "D=4", "F=8"}, 0);
  EXPECT_EQ(run.out, "Power: NEC1 D=4 F=8\n");
  expect_run({"add", "tv.ir", "--name", "Громкость +", "NEC1", "D=4", "S=10", "F=2"}, 0);
  const Shown shown = parse_show(expect_run({"show", "tv.ir"}, 0).out);
  EXPECT_EQ(shown.header.at("Filler"), "38400.00");
  // One bit is 1000000 / 1773.05 = 564 us, the NEC unit. The RepeatCode below has 21 + 126 = 147
  // bits, which last 82.9 ms, and with the 25 ms pause that makes the 108 ms between NEC repeats.
  EXPECT_EQ(shown.header.at("DataClock"), "1773.05");
  EXPECT_EQ(shown.header.at("Repeat"), "5");
  // The NEC repeat frame, 16, -4, 1, and its lead-out up to 108 ms from its start, less the 25 ms pause of play.
  EXPECT_EQ(shown.header.at("RepeatCode"), "111111111111111100001" + std::string(126, '0'));
  EXPECT_EQ(expect_run({"decode", "tv.ir"}, 0).out, "Power: NEC1 D=4 F=8\nГромкость +: NEC1 D=4 S=10 F=2\n");

  // Played on the simulated adapter, the LED sends the protocol's own frame.
  expect_run({"--simulate", "--sim-output", "sent.mode2", "play", "tv.ir", "Power", "--count", "1"}, 0);
  // A single copy holds the full frame without NEC1's short repeat frame, so the decoder names
  // NEC2, whose repeats are full frames.
  EXPECT_EQ(expect_run({"decode", "sent.mode2"}, 0).out, "NEC2 D=4 F=8\n");

  // Another protocol at the remote's DataClock does not fit it: nothing changes.
  const std::string before = read_file("tv.ir");
  // The arguments are valid but do not suit this remote, so the exit code is 1 and not the 2 of a
  // usage error. One DataClock serves all buttons of a remote, so a protocol with another bit
  // length is refused.
  run = expect_run({"add", "tv.ir", "--name", "Other", "RC5", "D=0", "F=12"}, 1);
  EXPECT_EQ(line_count(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("tv.ir: the remote's DataClock 1773.05 does not fit RC5 D=0 F=12, which needs 1124.86"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_file("tv.ir"), before);
  // A remote learned from the simulator's RC-5 sample takes the protocol's buttons.
  learn("rc5.ir", "rc5-power", "Power");
  expect_run({"add", "rc5.ir", "--name", "Mute", "RC5", "F=13"}, 2);  // D has no default
  EXPECT_EQ(expect_run({"add", "rc5.ir", "--name", "Mute", "RC5", "D=0", "F=13", "T=1"}, 0).out,
            "Mute: RC5 D=0 F=13 T=1\n");
}

// The code alone is what play sends: it must carry the parameters itself (NRC17's
// intro is a start frame that names none) and fit the 1023 characters of a
// code (Nokia32 at its own unit of one carrier period would not).
TEST_F(CliTest, AButtonAddedToANewRemotePlaysAsItsProtocol) {
  // The text expected from decode lists the same parameters in the same order as they were given
  // to add.
  const struct {
    std::vector<std::string> protocol;
    const char* played;
  } cases[] = {
      {{"NRC17", "D=7", "F=200"}, "NRC17 D=7 F=200\n"},
      {{"Nokia32", "D=1", "S=2", "F=3", "X=4"}, "Nokia32 D=1 S=2 F=3 X=4\n"},
      {{"XMP", "F=1000", "D=2", "S=3"}, "XMP F=1000 D=2 S=3\n"},
      {{"Kathrein", "D=3", "F=9"}, "Kathrein D=3 F=9\n"},
      {{"Sony20", "D=3", "S=9", "F=100"}, "Sony20 D=3 S=9 F=100\n"},
  };
  for (const auto& c : cases) {
    // Each protocol gets a remote of its own, since a DataClock set by an earlier one could refuse
    // the next.
    const std::string remote = c.protocol[0] + ".ir";
    expect_run(with({"add", remote, "--name", "B"}, c.protocol), 0);
    expect_run({"--simulate", "--sim-output", "played.mode2", "play", remote, "B", "--count", "1"}, 0);
    EXPECT_EQ(expect_run({"decode", "played.mode2"}, 0).out, c.played) << c.protocol[0];
  }
}

// A button made from a protocol ends each copy with the frame's lead-out:
// RC5's copies start 114 ms apart, as the remote sends them, where the
// frame and the play command's own pause alone would be 50 ms.
TEST_F(CliTest, CopiesOfAButtonMadeFromAProtocolAreSpacedAsTheProtocolSpacesThem) {
  expect_run({"add", "rc5-made.ir", "--name", "B", "RC5", "D=5", "F=20"}, 0);
  expect_run({"--simulate", "--sim-output", "copies.mode2", "play", "rc5-made.ir", "B", "--count", "2"}, 0);
  const TimingSequence played = read_timings("copies.mode2");
  // Adds up all entries up to and including the first long space, which gives the time at which
  // the second copy starts.
  double start_of_second = 0;
  for (std::uint32_t i = 0; i < played.count(); ++i) {
    // Spaces inside an RC5 frame last at most two half bits, about 1.8 ms, so the first one above
    // 20 ms is the gap between the copies.
    if (!timing_is_mark(i) && played.durations_us[i] > 20000) {
      start_of_second += played.durations_us[i];
      break;
    }
    start_of_second += played.durations_us[i];
  }
  EXPECT_NEAR(start_of_second, 113778, 1000);
}

// An air conditioner's frame, 40 bits that no protocol of the table sends:
// --generic says what it is, add --irp makes a button from that answer which
// plays back the same bits, and --diff finds the bits in which two such buttons differ.
std::string air_conditioner(std::uint64_t bits) {
  std::string text = "pulse 3000\nspace 1500\n";
  // The lowest bit goes first. A one is a space of 1200 us and a zero one of 400 us, so the low
  // byte 0x78 sends 0, 0, 0, 1, 1, 1, 1, 0.
  for (int i = 0; i < 40; ++i) text += "pulse 400\nspace " + std::string(bits >> i & 1 ? "1200" : "400") + "\n";
  // The last data space needs a mark after it to end it; the 40 ms then close the frame.
  return text + "pulse 400\nspace 40000\n";
}

TEST_F(CliTest, AFrameNoProtocolExplainsIsDescribedAndBuiltBackFromItsIrp) {
  write_file("cool.mode2", air_conditioner(0x0112345678ull));
  EXPECT_EQ(expect_run({"decode", "cool.mode2"}, 0).out, "unknown\n");
  const std::string line = expect_run({"decode", "cool.mode2", "--generic"}, 0).out;
  // The same 40 bits are read in two ways. Lowest bit first, the bytes come out from the low end
  // of 0x0112345678: 78 56 34 12 01. Highest bit first, each byte is mirrored, so 78 becomes 1E
  // and 56 becomes 6A.
  EXPECT_EQ(line.substr(0, line.find("; IRP ")),
            "unknown: pulse distance, lead +3000 -1500, trailer +400, 40 bits, lsb 78 56 34 12 01, msb 1E 6A 2C 48 80")
      << line;
  // "; IRP " is 6 characters long, so the text starts 6 after it. The 7 taken off the length is
  // those 6 and the newline at the end of the line.
  const std::string irp = line.substr(line.find("; IRP ") + 6, line.size() - line.find("; IRP ") - 7);
  EXPECT_EQ(expect_run({"add", "ac.ir", "--name", "Cool", "--irp", irp}, 0).out, "Cool: unknown\n");
  expect_run({"--simulate", "--sim-output", "cool-played.mode2", "play", "ac.ir", "Cool", "--count", "1"}, 0);
  const std::string played = expect_run({"decode", "cool-played.mode2", "--generic"}, 0).out;
  // The same bits; the lead and trailer as whole bits of the remote's DataClock.
  const auto bits_of = [](const std::string& text) { return text.substr(text.find("40 bits"), text.find("; IRP ") - text.find("40 bits")); };
  EXPECT_EQ(bits_of(played), bits_of(line)) << played;

  write_file("warm.mode2", air_conditioner(0x0112345A78ull));
  const std::string warm = expect_run({"decode", "warm.mode2", "--generic"}, 0).out;
  // Added to the same remote as Cool, because --diff compares the buttons of one file.
  expect_run({"add", "ac.ir", "--name", "Warm", "--irp",
              warm.substr(warm.find("; IRP ") + 6, warm.size() - warm.find("; IRP ") - 7)},
             0);
  // An IRP text that repeats nothing is played once a press: the remote's packet count is 1.
  EXPECT_NE(read_file("ac.ir").find("\nRepeat=1\r\n"), std::string::npos) << read_file("ac.ir");
  // 0x5678 and 0x5A78 differ in bits 10 and 11.
  EXPECT_EQ(expect_run({"decode", "ac.ir", "--diff"}, 0).out, "pulse distance 40 bits (Cool, Warm): part 1 bits 10-11\n");
  // A recording has no buttons to compare, so --diff fails on it and prints nothing to standard
  // output.
  EXPECT_EQ(expect_run({"decode", "cool.mode2", "--diff"}, 1).out, "");
  expect_run({"add", "ac.ir", "--name", "Bad", "--irp", "{38k}(1,"}, 2);
  // An IRP text and a protocol name each define the button, so giving both is a usage error.
  expect_run({"add", "ac.ir", "--name", "Both", "--irp", irp, "NEC1"}, 2);
}

TEST_F(CliTest, AddRefusesUnknownProtocolsParametersAndValuesAsUsage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // A value one past the range, F=256, is refused and not cut to fit, and a parameter without a
  // default has to be given. The message names the allowed range.
  const Case cases[] = {
      {{"add", "refused.ir", "NEC1", "F=8"}, "add needs --name NAME"},
      {{"add", "refused.ir", "--name", "P"}, "add needs REMOTE.ir PROTOCOL [P=V ...]"},
      {{"add", "refused.ir", "--name", "P", "NEC3", "F=8"}, "unknown protocol \"NEC3\""},
      {{"add", "refused.ir", "--name", "P", "NEC1", "Q=8", "F=8"}, "NEC1 has no parameter Q (it has D, S, F)"},
      {{"add", "refused.ir", "--name", "P", "NEC1", "D=4", "F=256"}, "NEC1: F=256 is out of range 0..255"},
      {{"add", "refused.ir", "--name", "P", "NEC1", "D=4"}, "NEC1 needs F (0..255)"},
      {{"add", "refused.ir", "--name", "P", "NEC1", "D:4"}, "'D:4' is not a parameter such as D=4"},
      {{"add", "refused.ir", "--name", "a=b", "NEC1", "F=8"}, "--name: 'a=b' contains \"=\""},
      {{"show", "refused.ir", "--name", "P"}, "--name is an option of learn and add only"},
  };
  for (const Case& c : cases) {
    const CliRun run = expect_run(c.arguments, 2);
    EXPECT_EQ(line_count(run.err), 1) << describe(c.arguments, run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << describe(c.arguments, run);
  }
  EXPECT_FALSE(file_exists("refused.ir"));
  const std::string help = expect_run({"add", "--help"}, 0).out;
  EXPECT_EQ(help.rfind("usage: vantrel-cli add REMOTE.ir --name NAME PROTOCOL [P=V ...] | --irp IRP\n", 0), 0u) << help;
  // The star marks parameters that may be left out: S for NEC1 and OEM for XMP, both omitted by
  // buttons added in the tests above.
  EXPECT_NE(help.find("  NEC1          D 0..255, S 0..255*, F 0..255\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  XMP           F 0..65535, D 0..255, S 0..255, OEM 0..255*\n"), std::string::npos);
  // A row kept for recognising only is not offered.
  EXPECT_EQ(help.find("\n  Denon{1} "), std::string::npos) << help;
  EXPECT_EQ(expect_run({"decode", "--help"}, 0).out.rfind("usage: vantrel-cli decode FILE [--generic] [--diff]\n", 0), 0u);
}

}  // namespace
