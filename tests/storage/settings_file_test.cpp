#include "storage/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage_fixture.h"
#include "support/test_env.h"
#include "text/cp1251.h"

using storage_test::FileSizeLimit;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;

namespace {

const std::string kName63 = "0123456789012345678901234567890123456789012345678901234567890ab";

class SettingsFile : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    set_settings_directory(scratch_dir().c_str());
    file = scratch_dir() + "/vantrel.ini";
    std::filesystem::remove(file);
  }

  void load_text(const std::string& text) {
    reset_settings();
    write_file(file, text);
    load_settings();
  }

  std::vector<std::string> hot_buttons() {
    std::vector<std::string> names;
    for (int i = 0; i < settings.HotButtons.count; ++i) names.emplace_back(settings.HotButtons.names[i]);
    return names;
  }

  std::string file;
};

void add_hot_button(const std::string& name) {
  HotButtonList& hot = settings.HotButtons;
  name.copy(hot.names[hot.count], kHotButtonSize - 1);
  hot.names[hot.count][name.size() < kHotButtonSize ? name.size() : kHotButtonSize - 1] = '\0';
  ++hot.count;
}

// Every field differs from its neighbours, so a field written or read under another key shows.
void fill_settings() {
  settings.Address = 0x2F8;
  settings.RX = RX_CTS;
  settings.TD = LINE_PLUS_12;
  settings.DTR = LINE_SIGNAL;
  settings.RTS = LINE_INVERTED_SIGNAL;
  settings.TxInverted = 1;
  settings.NoFill = 0;
  settings.DisableInterrupts = 1;
  settings.CPUspeed = 1234567;
  settings.FillerFreqMin = 30000;
  settings.FillerFreqMax = 60001;
  settings.BaudMin = 200;
  settings.BaudMax = 5000;
  settings.PauseMin = 14;
  settings.RC5 = 1;
  settings.Shortcut = 1;
  settings.FinalZeroes = 0;
  settings.RLE = 0;
  settings.RLE_Shortcut = 1;
  settings.PrefixSuffix = 0;
  add_hot_button("Power");
  add_hot_button("  Volume = +");
  add_hot_button("Громкость +"_cp1251);
  add_hot_button(kName63);
}

const std::string kFilledFile =
    "[Options]\r\nCPUspeed=1234567\r\nDisableInterrupts=1\r\n"
    "\r\n[Hardware]\r\nMode=COM\r\nAddress=2f8\r\nRX=CTS\r\nTD=+12\r\nDTR=Signal\r\n"
    "RTS=InvertedSignal\r\nTxInverted=1\r\nNoFill=0\r\n"
    "\r\n[DSP]\r\nFillerFreqMin=30000\r\nFillerFreqMax=60001\r\nBaudMin=200\r\nBaudMax=5000\r\n"
    "PauseMin=14\r\n"
    "\r\n[Optimize]\r\nRC5=1\r\nShortcut=1\r\nFinalZeroes=0\r\nRLE=0\r\nRLE_Shortcut=1\r\n"
    "PrefixSuffix=0\r\n"
    "\r\n[HotButtons]\r\nPower\r\n  Volume = +\r\n" +
    std::string("Громкость +"_cp1251) + "\r\n" + kName63 + "\r\n\r\n";

}  // namespace

TEST_F(SettingsFile, PathIsTheStartFolderAndVantrelIni) {
  set_settings_directory("/home/user/ir");
  EXPECT_STREQ(settings_path(), "/home/user/ir/vantrel.ini");

  // The longest folder that fits leaves exactly the terminator free.
  const std::string longest(PATH_MAX - 1 - std::string("/vantrel.ini").size(), 'd');
  set_settings_directory(longest.c_str());
  EXPECT_EQ(settings_path(), longest + "/vantrel.ini");
}

TEST_F(SettingsFile, AFolderTooLongForThePathStopsLoadingAndSavingAndSaysSoOnce) {
  fill_settings();
  const std::string too_long(PATH_MAX - std::string("/vantrel.ini").size(), 'd');
  set_settings_directory(too_long.c_str());
  EXPECT_STREQ(settings_path(), "");

  load_settings();
  save_settings();
  load_settings();
  EXPECT_EQ(settings.CPUspeed, 1234567);
  EXPECT_EQ(settings.HotButtons.count, 4);  // not even emptied
  EXPECT_EQ(log(), "The start folder is too long for a path: \"vantrel.ini\" is not loaded or saved\r\n");

  set_settings_directory(scratch_dir().c_str());
  save_settings();
  EXPECT_EQ(read_file(file), kFilledFile);
}

TEST_F(SettingsFile, SavesEverySectionAndKeyInOrderWithCrLf) {
  fill_settings();
  save_settings();
  EXPECT_EQ(read_file(file), kFilledFile);
  EXPECT_EQ(log(), "");
}

TEST_F(SettingsFile, ReadsBackEveryFieldAndTheSameNames) {
  fill_settings();
  save_settings();
  reset_settings();
  load_settings();

  EXPECT_EQ(settings.Address, 0x2F8);
  EXPECT_EQ(settings.RX, RX_CTS);
  EXPECT_EQ(settings.TD, LINE_PLUS_12);
  EXPECT_EQ(settings.DTR, LINE_SIGNAL);
  EXPECT_EQ(settings.RTS, LINE_INVERTED_SIGNAL);
  EXPECT_EQ(settings.TxInverted, 1);
  EXPECT_EQ(settings.NoFill, 0);
  EXPECT_EQ(settings.DisableInterrupts, 1);
  EXPECT_EQ(settings.CPUspeed, 1234567);
  EXPECT_EQ(settings.FillerFreqMin, 30000);
  EXPECT_EQ(settings.FillerFreqMax, 60001);
  EXPECT_EQ(settings.BaudMin, 200);
  EXPECT_EQ(settings.BaudMax, 5000);
  EXPECT_EQ(settings.PauseMin, 14);
  EXPECT_EQ(settings.RC5, 1);
  EXPECT_EQ(settings.Shortcut, 1);
  EXPECT_EQ(settings.FinalZeroes, 0);
  EXPECT_EQ(settings.RLE, 0);
  EXPECT_EQ(settings.RLE_Shortcut, 1);
  EXPECT_EQ(settings.PrefixSuffix, 0);
  EXPECT_EQ(hot_buttons(), (std::vector<std::string>{"Power", "  Volume = +", "Громкость +"_cp1251, kName63}));
  EXPECT_EQ(settings.HotButtons.names[3][63], '\0');

  // The final empty line adds no name: saving what was loaded gives the same file.
  save_settings();
  EXPECT_EQ(read_file(file), kFilledFile);
}

TEST_F(SettingsFile, ValuesOutsideTheirRangeAreWrittenEmptyAndComeBackAsZero) {
  settings.RX = 4;
  settings.TD = 5;
  settings.DTR = -1;
  settings.RTS = 7;
  save_settings();
  const std::string text = read_file(file);
  EXPECT_NE(text.find("\r\nRX=\r\nTD=\r\nDTR=\r\nRTS=\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 18), "\r\n[HotButtons]\r\n\r\n");

  settings.HotButtons.count = 2;
  load_settings();
  EXPECT_EQ(settings.RX, 0);
  EXPECT_EQ(settings.TD, 0);
  EXPECT_EQ(settings.DTR, 0);
  EXPECT_EQ(settings.RTS, 0);
  EXPECT_EQ(settings.HotButtons.count, 0);
}

TEST_F(SettingsFile, ReadsEachValueAsItsKeySays) {
  const std::string long_line(2047, '#');
  struct Case {
    std::string file;
    std::int32_t (*field)();
    std::int32_t expected;
  } cases[] = {
      {"[Hardware]\r\nAddress=3f8\r\n", [] { return settings.Address; }, 0x3F8},
      {"[Hardware]\r\nAddress=0x2F8", [] { return settings.Address; }, 0x2F8},
      {"[Hardware]\r\nAddress=\t0X378h\r\n", [] { return settings.Address; }, 0x378},
      {"[Hardware]\r\nAddress=xyz\r\n", [] { return settings.Address; }, 0},
      {"[Hardware]\r\nAddress=-3f8\r\n", [] { return settings.Address; }, 0},
      {"[Hardware]\r\nRX=RI\r\n", [] { return settings.RX; }, RX_RI},
      {"[Hardware]\r\nRX=ri\r\n", [] { return settings.RX; }, 0},
      {"[Hardware]\r\nRX = DSR \r\n", [] { return settings.RX; }, RX_DSR},
      {"[Hardware]\r\nDTR=SIGNAL\r\n", [] { return settings.DTR; }, LINE_SIGNAL},
      {"[Hardware]\r\nRTS=invertedSIGNAL\r\n", [] { return settings.RTS; }, LINE_INVERTED_SIGNAL},
      {"[Hardware]\r\nTD=+12\r\n", [] { return settings.TD; }, LINE_PLUS_12},
      {"[Hardware]\r\nDTR=+12v\r\n", [] { return settings.DTR; }, 0},
      {"[Hardware]\r\nRTS=Signals\r\n", [] { return settings.RTS; }, 0},
      {"[Hardware]\r\nNoFill=5\r\n", [] { return std::int32_t{settings.NoFill}; }, 1},
      {"[Hardware]\r\nNoFill=abc\r\n", [] { return std::int32_t{settings.NoFill}; }, 0},
      {"[Hardware]\r\nTxInverted=-2\r\n", [] { return std::int32_t{settings.TxInverted}; }, 1},
      {"[Options]\r\nCPUspeed= -42x\r\n", [] { return settings.CPUspeed; }, -42},
      {"[Options]\r\nCPUspeed=99999999999\r\n", [] { return settings.CPUspeed; }, INT32_MAX},
      {"[Optimize]\r\nRLE_Shortcut=1\n", [] { return std::int32_t{settings.RLE_Shortcut}; }, 1},
      // keys: exact, with case, only in their own section, the last occurrence winning
      {"[DSP]\r\nCPUspeed=5\r\n", [] { return settings.CPUspeed; }, 0},
      {"CPUspeed=5\r\n[Options]\r\n", [] { return settings.CPUspeed; }, 0},
      {"[HotButtons]\r\nCPUspeed=5\r\n", [] { return settings.CPUspeed; }, 0},
      {"[options]\r\nCPUspeed=5\r\n", [] { return settings.CPUspeed; }, 0},
      {" [Options]\r\nCPUspeed=5\r\n", [] { return settings.CPUspeed; }, 0},
      {"[Options]\r\ncpuspeed=5\r\n", [] { return settings.CPUspeed; }, 0},
      {"[DSP]\r\nBaudMin=100\r\nBaudMin=200\r\n", [] { return settings.BaudMin; }, 200},
      {"[DSP]\r\n[Other]\r\nBaudMax=7\r\n", [] { return settings.BaudMax; }, 7},
      {"[DSP]\r\n  PauseMin  =  14  \r\n", [] { return settings.PauseMin; }, 14},
      // the key is cut to 255 characters before its spaces go
      {"[DSP]\r\n" + std::string(247, ' ') + "PauseMin=9\r\n", [] { return settings.PauseMin; }, 9},
      {"[DSP]\r\n" + std::string(248, ' ') + "PauseMin=9\r\n", [] { return settings.PauseMin; }, 0},
      // a line is read in pieces of 2047 characters: the rest arrives as a line of its own
      {"[DSP]\r\n" + long_line + "BaudMin=33\r\n", [] { return settings.BaudMin; }, 33},
      {"[DSP]\r\n" + long_line.substr(1) + "BaudMin=33\r\n", [] { return settings.BaudMin; }, 0},
  };
  for (const Case& c : cases) {
    load_text(c.file);
    EXPECT_EQ(c.field(), c.expected) << c.file;
  }
}

// Language is the one key that a file may lack: written back only where it was
// set, so a file without it keeps its bytes, and one with it keeps the choice.
TEST_F(SettingsFile, LanguageIsWrittenBackOnlyWhenTheFileSetsIt) {
  fill_settings();
  save_settings();
  load_settings();
  save_settings();
  EXPECT_EQ(read_file(file), kFilledFile);

  const std::string options = "[Options]\r\nCPUspeed=1234567\r\nDisableInterrupts=1\r\n";
  struct Case {
    std::string line;   // as the user wrote it under [Options]
    std::string value;  // as loaded
    std::string saved;  // the line saving puts after DisableInterrupts
  } cases[] = {
      {"Language=en\r\n", "en", "Language=en\r\n"},
      {"Language = ru \r\n", "ru", "Language=ru\r\n"},
      {"Language=" + std::string(20, 'x') + "\r\n", std::string(15, 'x'), "Language=" + std::string(15, 'x') + "\r\n"},
      {"Language=\r\n", "", ""},
  };
  for (const Case& c : cases) {
    std::string text = kFilledFile;
    text.insert(options.size(), c.line);
    load_text(text);
    EXPECT_EQ(std::string(settings.Language), c.value) << c.line;
    save_settings();
    std::string expected = kFilledFile;
    expected.insert(options.size(), c.saved);
    EXPECT_EQ(read_file(file), expected) << c.line;
  }
  load_text("[DSP]\r\nLanguage=en\r\n");  // only under [Options]
  EXPECT_STREQ(settings.Language, "");
}

TEST_F(SettingsFile, TakesHotButtonNamesAsTheyStand) {
  const std::string seventy(70, 'n');
  struct Case {
    std::string file;
    std::vector<std::string> names;
  } cases[] = {
      {"[HotButtons]\r\nPower\r\n\r\nMute\r\n\r\n", {"Power", "Mute"}},
      {"[HotButtons]\r\n" + seventy + "\r\n", {seventy.substr(0, 63)}},
      {"[HotButtons]\r\n  Vol=+ \r\n", {"  Vol=+ "}},
      {"[HotButtons]\r\nA\r\n[Unknown]\r\nB", {"A", "B"}},
      {"[HotButtons]\r\nA\r\n[DSP]\r\nB\r\n[HotButtons]\r\nC\r\n", {"A", "C"}},
      {"[DSP]\r\nPower\r\n", {}},
      {"[HotButtons]\r\n" + std::string(2047, 'x') + "Tail\r\n", {std::string(63, 'x'), "Tail"}},
  };
  for (const Case& c : cases) {
    load_text(c.file);
    EXPECT_EQ(hot_buttons(), c.names) << c.file;
  }

  std::string many = "[HotButtons]\r\n";
  for (int i = 0; i < 513; ++i) many += "k" + std::to_string(i) + "\r\n";
  load_text(many);
  ASSERT_EQ(settings.HotButtons.count, 512);
  EXPECT_STREQ(settings.HotButtons.names[511], "k511");
}

TEST_F(SettingsFile, WithoutAFileOnlyTheNamesAreEmptiedAndOnlyChosenValuesCreateIt) {
  settings.CPUspeed = 5;
  add_hot_button("Power");
  load_settings();
  EXPECT_EQ(settings.CPUspeed, 5);
  EXPECT_EQ(settings.HotButtons.count, 0);
  EXPECT_EQ(log(), "");

  // A measured value alone would plant a file of zeros.
  save_settings();
  EXPECT_FALSE(vantrel_test::file_exists(file));
  save_chosen_settings();
  EXPECT_NE(read_file(file).find("CPUspeed=5\r\n"), std::string::npos);
  settings.CPUspeed = 6;
  save_settings();
  EXPECT_NE(read_file(file).find("CPUspeed=6\r\n"), std::string::npos);
}

TEST_F(SettingsFile, AWriteProtectedFileIsRead) {
  write_file(file, "[DSP]\r\nBaudMax=4800\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  load_settings();
  EXPECT_EQ(settings.BaudMax, 4800);
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFileAndLogsOneLine) {
  fill_settings();
  write_file(file, "[DSP]\r\nBaudMax=4800\r\n");
  const auto before = storage_test::folder_entries(scratch_dir());
  {
    FileSizeLimit limit(100);  // the write stops a quarter of the way in
    save_settings();
  }
  EXPECT_EQ(read_file(file), "[DSP]\r\nBaudMax=4800\r\n");
  EXPECT_EQ(storage_test::folder_entries(scratch_dir()), before);  // no temporary file left
  EXPECT_EQ(log(), "Cannot save \"" + file + "\": File too large\r\n");
}

TEST_F(SettingsFile, AMeasuredRateIsSavedAsCpuSpeedWithTheRestOfTheRecord) {
  fill_settings();
  save_settings();
  std::string expected = read_file(file);
  const std::string old_line = "CPUspeed=" + std::to_string(settings.CPUspeed) + "\r\n";
  ASSERT_NE(expected.find(old_line), std::string::npos);
  expected.replace(expected.find(old_line), old_line.size(), "CPUspeed=812345\r\n");

  EXPECT_TRUE(save_cpu_speed(812345).ok());
  EXPECT_EQ(settings.CPUspeed, 812345);
  EXPECT_EQ(read_file(file), expected);

  set_settings_directory((scratch_dir() + "/missing").c_str());
  const Status failed = save_cpu_speed(700000);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), scratch_dir() + "/missing/vantrel.ini: the settings were not saved");
}

TEST_F(SettingsFile, AFolderThatCannotHoldTheFileIsNamedInTheLog) {
  write_file(scratch_dir() + "/plain", "");
  struct Case {
    std::string folder;
    std::string reason;
  } cases[] = {
      {scratch_dir() + "/plain", "Not a directory"},
      {scratch_dir() + "/missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    window.set_text(control::kLog, "");
    set_settings_directory(c.folder.c_str());
    save_settings();
    EXPECT_EQ(log(), "Cannot save \"" + c.folder + "/vantrel.ini\": " + c.reason + "\r\n");
  }
}

TEST_F(SettingsFile, AWriteProtectedFileIsNotReplaced) {
  vantrel_test::as_unprivileged_user([&] {
    write_file(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    save_settings();
    EXPECT_EQ(read_file(file), "old");
    EXPECT_EQ(log(), "Cannot save \"" + file + "\": Permission denied\r\n");
  });
}

TEST_F(SettingsFile, ReplacingAFileKeepsItsPermissionBits) {
  write_file(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  save_settings();
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_NE(read_file(file), "old");
}

TEST_F(SettingsFile, ModeAndDeviceChooseHowTheAdapterIsReached) {
  struct Case {
    std::string file;
    std::int32_t mode;
    std::string device;
  } cases[] = {
      {"[Hardware]\r\nMode=COM\r\n", MODE_COM, ""},
      {"[Hardware]\r\nMode=TTY\r\nDevice=/dev/ttyS0\r\n", MODE_TTY, "/dev/ttyS0"},
      {"[Hardware]\r\nMode = lirc \r\nDevice = /dev/lirc0 \r\n", MODE_LIRC, "/dev/lirc0"},
      {"[Hardware]\r\nMode=Tty\r\n", MODE_TTY, ""},
      // every other text is the UART's registers, as when Mode meant nothing
      {"[Hardware]\r\nMode=USB\r\nDevice=/dev/ttyUSB0\r\n", MODE_COM, "/dev/ttyUSB0"},
      {"[Hardware]\r\nMode=\r\n", MODE_COM, ""},
      {"[Options]\r\nMode=TTY\r\nDevice=/dev/ttyS0\r\n", MODE_COM, ""},
  };
  for (const Case& c : cases) {
    load_text(c.file);
    EXPECT_EQ(settings.Mode, c.mode) << c.file;
    EXPECT_EQ(settings.Device, c.device) << c.file;
  }
}

TEST_F(SettingsFile, ModeAndDeviceAreWrittenWhereTheModeLineAlwaysStood) {
  struct Case {
    std::int32_t mode;
    const char* device;
    std::string lines;
  } cases[] = {
      {MODE_TTY, "/dev/ttyS0", "[Hardware]\r\nMode=TTY\r\nDevice=/dev/ttyS0\r\nAddress=0\r\n"},
      {MODE_LIRC, "/dev/lirc1", "[Hardware]\r\nMode=LIRC\r\nDevice=/dev/lirc1\r\nAddress=0\r\n"},
      // a device chosen once is kept for the next time it is wanted
      {MODE_COM, "/dev/ttyS1", "[Hardware]\r\nMode=COM\r\nDevice=/dev/ttyS1\r\nAddress=0\r\n"},
      {MODE_COM, "", "[Hardware]\r\nMode=COM\r\nAddress=0\r\n"},
      {7, "", "[Hardware]\r\nMode=COM\r\nAddress=0\r\n"},
  };
  for (const Case& c : cases) {
    reset_settings();
    settings.Mode = c.mode;
    std::snprintf(settings.Device, sizeof settings.Device, "%s", c.device);
    save_settings();
    const std::string text = read_file(file);
    EXPECT_NE(text.find(c.lines), std::string::npos) << text;
  }
}

TEST_F(SettingsFile, AFileFromBeforeTheDeviceKeysIsSavedByteForByte) {
  const std::string shipped = read_file(vantrel_test::source_path("config/vantrel.ini"));
  ASSERT_NE(shipped.find("Mode=COM\r\n"), std::string::npos);
  load_text(shipped);
  EXPECT_EQ(settings.Mode, MODE_COM);
  save_settings();
  EXPECT_EQ(read_file(file), shipped);
}

namespace {

// Files of the original platform have no Adaptive key: saving them with the
// adaptive analysis off must not add one.
TEST_F(SettingsFile, TheAdaptiveKeyIsReadAndWrittenOnlyWhenSet) {
  load_text("[DSP]\r\nPauseMin=14\r\nAdaptive=1\r\n");
  EXPECT_EQ(settings.Adaptive, 1);
  save_settings();
  EXPECT_NE(read_file(file).find("PauseMin=14\r\nAdaptive=1\r\n\r\n[Optimize]"), std::string::npos);

  load_text("[DSP]\r\nPauseMin=14\r\n");
  EXPECT_EQ(settings.Adaptive, 0);
  save_settings();
  EXPECT_EQ(read_file(file).find("Adaptive"), std::string::npos);
}

}  // namespace
