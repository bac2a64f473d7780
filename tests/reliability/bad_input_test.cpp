// Files the program did not write: read-only, with very long lines, more
// buttons than the table holds, names and codes far beyond their slots, and
// binary garbage. Each loads without a step past any buffer, keeping what fits.
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>

#include "app/button_list.h"
#include "reliability_fixture.h"
#include "signal/mode2.h"
#include "storage/settings_file.h"

using reliability_test::ReliabilityTest;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;

namespace {

std::string garbage(unsigned seed, std::size_t size) {
  // The engine's sequence is fixed by the standard for a given seed, and the plain modulo keeps it
  // so. A failing seed gives the same bytes on another machine.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    // Line ends, "=" and "[" often enough to make lines, keys and sections.
    const auto value = static_cast<unsigned>(random() % 300);
    // Of the 300 values, 256 stand for themselves and the remaining 44 pick one of the five
    // structural characters. For example, 256 % 5 is 1, a line feed.
    byte = value < 256 ? static_cast<char>(value) : "\r\n=[]"[value % 5];
  }
  return bytes;
}

// A terminator inside the slot proves that the text was cut to fit and can be read as a C string.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void expect_table_within_slots() {
  ASSERT_GE(button_count(), 0);
  ASSERT_LE(button_count(), kButtonCapacity);
  for (int i = 0; i < button_count(); ++i) {
    EXPECT_NE(std::memchr(button_table.names[i], '\0', kNameSize), nullptr) << i;
    EXPECT_NE(std::memchr(button_table.codes[i], '\0', kCodeSize), nullptr) << i;
  }
}

void expect_settings_within_slots() {
  ASSERT_GE(settings.HotButtons.count, 0);
  ASSERT_LE(settings.HotButtons.count, kHotButtonCapacity);
  for (int i = 0; i < settings.HotButtons.count; ++i)
    EXPECT_NE(std::memchr(settings.HotButtons.names[i], '\0', kHotButtonSize), nullptr) << i;
}

// Names count up from "key 0", so the name in the last slot tells how many lines were taken.
std::string button_lines(int count, const std::string& code) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "key " + std::to_string(i) + "=" + code + "\r\n";
  return lines;
}

}  // namespace

TEST_F(ReliabilityTest, ReadOnlyFilesLoad) {
  // Written before the window opens, because the settings are checked right after
  // open_main_window, with no separate load.
  write_file("vantrel.ini", "[DSP]\r\nPauseMin=14\r\n[HotButtons]\r\nPower\r\n");
  write_file("remote.ir", "[General]\r\nFiller=38000\r\n[Buttons]\r\nPower=0101\r\n");
  chmod("vantrel.ini", 0444);
  chmod("remote.ir", 0444);
  HeadlessDialog& w = open_main_window();
  EXPECT_EQ(settings.PauseMin, 14);
  EXPECT_EQ(w.items(control::kButtonName), std::vector<std::string>{"Power"});
  load(scratch_dir() + "/remote.ir");
  EXPECT_EQ(w.items(control::kButtonList), std::vector<std::string>{"Power"});
  EXPECT_EQ(w.text(control::kFiller), "38000");
  EXPECT_EQ(w.text(control::kLog), "");
}

TEST_F(ReliabilityTest, LinesOfTenThousandCharactersKeepWhatFitsAndTheLinesAfterThem) {
  const std::string long_bits(10000, '1');
  const std::string long_name(10000, 'n');
  write_file("vantrel.ini", "[DSP]\r\nPauseMin=" + std::string(10000, '7') + "\r\nBaudMin=300\r\n[HotButtons]\r\n" +
                                long_name + "\r\nPower\r\n");
  HeadlessDialog& w = open_main_window();
  // Ten thousand sevens do not fit the setting, which ends at the largest 32-bit value instead of
  // wrapping.
  EXPECT_EQ(settings.PauseMin, INT32_MAX);
  // BaudMin stands after the long line, so its value shows that reading found its place again.
  EXPECT_EQ(settings.BaudMin, 300);
  expect_settings_within_slots();
  // The long line arrives as several reads, each a name of its first 63 characters.
  ASSERT_GE(settings.HotButtons.count, 2);
  EXPECT_EQ(std::string(settings.HotButtons.names[0]), std::string(63, 'n'));
  EXPECT_STREQ(settings.HotButtons.names[settings.HotButtons.count - 1], "Power");

  // The same lengths in a remote file: a long header value, a long code and a long name, each
  // followed by an ordinary line that must still arrive.
  write_file("remote.ir", "[General]\r\nPrefix=" + long_bits + "\r\nFiller=38000\r\n[Buttons]\r\nlong=" + long_bits +
                              "\r\n" + long_name + "=01\r\nlast=10\r\n");
  load(scratch_dir() + "/remote.ir");
  expect_table_within_slots();
  EXPECT_EQ(w.text(control::kPrefix), std::string(1023, '1'));
  EXPECT_EQ(w.text(control::kFiller), "38000");
  // At least three, not exactly: the long name may arrive in several pieces that become buttons of
  // their own. That is why the last button is looked up through the count.
  ASSERT_GE(button_count(), 3);
  EXPECT_STREQ(button_table.names[0], "long");
  EXPECT_EQ(std::string(button_table.codes[0]), std::string(1023, '1'));
  EXPECT_EQ(std::string(button_table.names[1]), std::string(63, 'n'));
  EXPECT_STREQ(button_table.names[button_count() - 1], "last");

  write_file("long.mode2", "# " + std::string(10000, 'c') + "\npulse 900\n" + "space " + std::string(10000, '5') + "\n");
  const Result<TimingSequence> sequence = load_mode2("long.mode2");
  ASSERT_FALSE(sequence);
  EXPECT_NE(sequence.message().find("line 3"), std::string::npos) << sequence.message();
}

TEST_F(ReliabilityTest, AFileOfThreeHundredButtonsFillsTheTableAndSavesItWhole) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  // A code of 1,001 characters fits its slot whole, and the single 1 at its end would be lost if
  // anything were cut on the way.
  write_file("big.ir", "[Buttons]\r\n" + button_lines(300, std::string(1000, '0') + "1"));
  load(scratch_dir() + "/big.ir");
  ASSERT_EQ(button_count(), kButtonCapacity);
  EXPECT_EQ(w.list_count(control::kButtonList), kButtonCapacity);
  // Buttons 0 to 255 fill the 256 places, and the 44 after them are dropped.
  EXPECT_STREQ(button_table.names[kButtonCapacity - 1], "key 255");

  save_as(scratch_dir() + "/again.ir");
  // Empties the table, so that what is checked next can only come from the saved file.
  clear_buttons();
  load(scratch_dir() + "/again.ir");
  ASSERT_EQ(button_count(), kButtonCapacity);
  EXPECT_EQ(std::string(button_table.codes[kButtonCapacity - 1]), std::string(1000, '0') + "1");
  EXPECT_EQ(w.text(control::kLog), "");
}

TEST_F(ReliabilityTest, NamesAndCodesFarBeyondTheirSlotsAreCut) {
  HeadlessDialog& w = open_main_window();
  const std::string name(3000, 'N');
  const std::string code(3000, '1');
  write_file("wide.ir", "[Device]\r\nModel=" + std::string(1500, 'm') + "\r\n[Buttons]\r\n" +
                            std::string(200, 'k') + "=" + code + "\r\n");
  load(scratch_dir() + "/wide.ir");
  ASSERT_EQ(button_count(), 1);
  // One place in each slot is kept for the terminator, so 200 characters become 63 in a name and
  // 3,000 become 1,023 in a code.
  EXPECT_EQ(std::string(button_table.names[0]), std::string(63, 'k'));
  EXPECT_EQ(std::string(button_table.codes[0]), std::string(1023, '1'));
  EXPECT_EQ(w.text(control::kModel), std::string(1023, 'm'));

  // The same through the window's own fields.
  w.choose(control::kButtonList, 0);
  w.type(control::kButtonName, name);
  w.click(control::kRename);
  w.type(control::kButtonCode, code);
  w.click(control::kSetCode);
  expect_table_within_slots();
  EXPECT_EQ(std::string(button_table.names[0]), std::string(63, 'N'));
  // The list must show the name as it was stored, not the 3,000 characters typed.
  EXPECT_EQ(w.items(control::kButtonList), std::vector<std::string>{std::string(63, 'N')});

  // A header value is saved with at most 255 characters.
  save_as(scratch_dir() + "/wide.ir");
  load(scratch_dir() + "/wide.ir");
  // The 1,023 characters that the field held come back as 255, so saving and loading again
  // shortens a long header value.
  EXPECT_EQ(w.text(control::kModel), std::string(255, 'm'));
}

TEST_F(ReliabilityTest, BinaryGarbageLoadsAsWhateverItSaysWithinEveryCapacity) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The section line in front makes the garbage count as hot buttons from its first byte, and
    // likewise as buttons in the remote file. The seed offsets of 100 and 200 give the three files
    // different bytes.
    write_file("vantrel.ini", "[HotButtons]\r\n" + garbage(seed, 60000));
    write_file("remote.ir", "[Buttons]\r\n" + garbage(seed + 100, 60000));
    write_file("garbage.mode2", garbage(seed + 200, 60000));

    HeadlessDialog& w = open_main_window();
    expect_settings_within_slots();
    load(scratch_dir() + "/remote.ir");
    expect_table_within_slots();
    // The list and the table must agree in length, whatever number of buttons the garbage
    // produced.
    EXPECT_EQ(w.list_count(control::kButtonList), button_count());
    for (int id : {control::kPrefix, control::kSuffix, control::kRepeatCode, control::kFiller})
      EXPECT_LE(w.text(id).size(), 1023u);

    const Result<TimingSequence> sequence = load_mode2("garbage.mode2");
    // Either outcome is accepted. A sequence must stay within kMaxTimings, and a refusal must give
    // a one-line message even when the offending text is binary.
    if (sequence) {
      EXPECT_LE(sequence->count(), kMaxTimings);
    } else {
      EXPECT_EQ(sequence.message().find('\n'), std::string::npos) << sequence.message();
    }
    // Each round opens its own main window, so this one is closed before the next seed writes its
    // files.
    w.close(0);
  }
}
