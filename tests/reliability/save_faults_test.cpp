// Every save that cannot be carried out, or is cut short, leaves the old file
// whole and says so in one log line; a save that completes leaves the new file
// whole. Never a mix, a truncated file or a temporary file left behind.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "capture/key_selection.h"
#include "app/button_list.h"
#include "model/text.h"
#include "notation/code_notation.h"
#include "reliability_fixture.h"
#include "sim/sample_remotes.h"
#include "storage/settings_file.h"
#include "storage/storage_fixture.h"
#include "app/window_codes.h"

using reliability_test::occurrences;
using reliability_test::only_these_in;
using reliability_test::ReliabilityTest;
using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;
namespace fs = std::filesystem;

namespace {

constexpr char kOldText[] = "[General]\r\nFiller=36000\r\n\r\n[Buttons]\r\n  old=1\r\n\r\n";

struct Obstacle {
  const char* what;
  // Lays the obstacle in folder and gives the path to save to.
  std::function<std::string(const std::string& folder)> lay;
};

const Obstacle kObstacles[] = {
    {"a folder where the file should be",
     [](const std::string& folder) {
       fs::create_directories(folder + "/remote.ir");
       return folder + "/remote.ir";
     }},
    {"a missing folder", [](const std::string& folder) { return folder + "/missing/remote.ir"; }},
    {"a regular file where the folder should be",
     [](const std::string& folder) {
       write_file(folder + "/plain", kOldText);
       return folder + "/plain/remote.ir";
     }},
    {"a write-protected file",
     [](const std::string& folder) {
       write_file(folder + "/remote.ir", kOldText);
       chmod((folder + "/remote.ir").c_str(), 0444);
       return folder + "/remote.ir";
     }},
    {"a folder without write permission",
     [](const std::string& folder) {
       write_file(folder + "/remote.ir", kOldText);
       chmod(folder.c_str(), 0555);
       return folder + "/remote.ir";
     }},
};

// Every file below folder with its bytes, folders as "/".
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found[entry.path().string()] = entry.is_directory() ? "/" : read_file(entry.path().string());
  return found;
}

class SaveFaultTest : public ReliabilityTest {
 protected:
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(scratch_dir()))
      if (entry.is_directory()) chmod(entry.path().c_str(), 0755);
    ReliabilityTest::TearDown();
  }

  // A folder of its own for each case, so that one case's leftovers cannot hide another's.
  std::string case_folder(const char* name) {
    const std::string folder = scratch_dir() + "/" + name;
    fs::create_directories(folder);
    return folder;
  }
};

}  // namespace

// As an unprivileged user, since permission bits do not stop root.
TEST_F(SaveFaultTest, ASaveAsThatCannotWriteKeepsWhatWasThereAndLogsOneLine) {
  vantrel_test::as_unprivileged_user([&] {
    open_main_window();
    add_buttons(3);
    int case_number = 0;
    for (const Obstacle& obstacle : kObstacles) {
      SCOPED_TRACE(obstacle.what);
      const std::string folder = case_folder(("case" + std::to_string(case_number++)).c_str());
      const std::string path = obstacle.lay(folder);
      const auto before = contents(folder);
      const std::string log_before = log();

      save_as(path);

      EXPECT_EQ(contents(folder), before);
      // The file dialog may add that it could not move into the folder; the save says one line.
      const std::string added = log().substr(log_before.size());
      const std::string said = added.substr(added.find("Cannot save \""));
      EXPECT_EQ(occurrences(said, "\r\n"), 1u) << added;
      EXPECT_NE(said.find("remote.ir\": "), std::string::npos) << added;
    }
  });
}

TEST_F(SaveFaultTest, ASettingsFileThatCannotBeReplacedStaysAsItWasThroughTheDialogAndTheCapture) {
  // A folder in its place: even root cannot rename a file over it.
  fs::create_directories("vantrel.ini");
  write_file("vantrel.ini/inside", "kept");
  open_main_window();

  settings_ok();
  EXPECT_EQ(occurrences(log(), "Cannot save \""), 1u) << log();
  EXPECT_EQ(occurrences(log(), "\r\n"), 1u) << log();

  // The capture keeps CPUspeed current, and must go on learning when it cannot;
  // as no settings file was read, it does not even try.
  settings.FillerFreqMin = 30000;
  settings.FillerFreqMax = 60000;
  settings.BaudMin = 200;
  settings.BaudMax = 5000;
  settings.PauseMin = 14;
  sim_hold(*find_sample_button("nec-power"), 20000);
  window().click(control::kRead);
  finish_capture();
  EXPECT_EQ(occurrences(log(), "Cannot save \""), 0u) << log();
  EXPECT_EQ(button_count(), 1) << log();
  EXPECT_EQ(read_file("vantrel.ini/inside"), "kept");
  EXPECT_TRUE(only_these_in(scratch_dir(), {"vantrel.ini", "ir_data.raw", "ir_data.ft.raw", "ir_data.env.raw",
                                            "ir_data.bitstream.txt", "z_111b", "ir_data.last_key.txt"}));
}

// As an unprivileged user, since permission bits do not stop root.
TEST_F(SaveFaultTest, ASettingsFileThatMayNotBeWrittenStaysAsItWas) {
  const std::string shipped = read_file(vantrel_test::source_path("config/vantrel.ini"));
  vantrel_test::as_unprivileged_user([&] {
    struct Case {
      const char* what;
      mode_t file_mode;
      mode_t folder_mode;
    } cases[] = {{"a write-protected file", 0444, 0755}, {"a folder without write permission", 0644, 0555}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string folder = case_folder(c.what);
      write_file(folder + "/vantrel.ini", shipped);
      chmod((folder + "/vantrel.ini").c_str(), c.file_mode);
      chmod(folder.c_str(), c.folder_mode);
      ASSERT_EQ(chdir(folder.c_str()), 0);
      HeadlessDialog& w = open_main_window();

      settings_ok();
      EXPECT_EQ(read_file(folder + "/vantrel.ini"), shipped);
      EXPECT_EQ(occurrences(w.text(control::kLog), "Cannot save \""), 1u) << w.text(control::kLog);
      EXPECT_TRUE(only_these_in(folder, {"vantrel.ini"}));
      w.close(0);
    }
  });
}

TEST_F(SaveFaultTest, ASaveCutShortByAFullDiskLeavesTheOldFileOrTheNewOneWhole) {
  HeadlessDialog& w = open_main_window();
  for (int i = 0; i < kButtonCapacity; ++i)
    add_button(("button " + std::to_string(i)).c_str(), std::string(300, i % 2 == 0 ? '1' : '0').c_str());
  refresh_button_list(w);
  for (int i = 0; i < kHotButtonCapacity; ++i)
    bounded_copy(settings.HotButtons.names[i], kHotButtonSize, std::string(63, static_cast<char>('a' + i % 26)).c_str(), 63);
  settings.HotButtons.count = kHotButtonCapacity;

  save_as(scratch_dir() + "/new.ir");
  settings_ok();
  const std::string new_remote = read_file(scratch_dir() + "/new.ir");
  const std::string new_settings = read_file(scratch_dir() + "/vantrel.ini");
  ASSERT_GT(new_remote.size(), 50000u);
  ASSERT_GT(new_settings.size(), 30000u);

  struct Save {
    const char* what;
    std::string path;
    const std::string& new_bytes;
    std::function<void()> run;
  } saves[] = {
      {"remote file", scratch_dir() + "/remote.ir", new_remote, [&] { save_as(scratch_dir() + "/remote.ir"); }},
      {"settings file", scratch_dir() + "/vantrel.ini", new_settings, [&] { settings_ok(); }},
  };
  for (const Save& save : saves) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{1024}, rlim_t{1025}, rlim_t{20000},
                               rlim_t{save.new_bytes.size() - 1}, rlim_t{save.new_bytes.size()}}) {
      SCOPED_TRACE(std::string(save.what) + ", files limited to " + std::to_string(limit) + " bytes");
      write_file(save.path, kOldText);
      w.set_text(control::kLog, "");
      {
        storage_test::FileSizeLimit full_disk(limit);
        save.run();
      }
      if (limit < save.new_bytes.size()) {
        EXPECT_EQ(read_file(save.path), kOldText);
        EXPECT_EQ(occurrences(log(), "\r\n"), 1u) << log();
        EXPECT_EQ(log().rfind("Cannot save \"", 0), 0u) << log();
      } else {
        EXPECT_EQ(read_file(save.path), save.new_bytes);
        EXPECT_EQ(log(), "");
      }
      EXPECT_TRUE(only_these_in(scratch_dir(), {"new.ir", "remote.ir", "vantrel.ini"}));
    }
  }
}

TEST_F(SaveFaultTest, AnOptimisedRemoteSavesPrefixSuffixAndRepeatCodeWholeSoItsCodesComeBack) {
  ask_no_save_questions();
  HeadlessDialog& w = open_main_window();
  std::string start;
  for (int i = 0; i < 400; ++i) start += (i * 7 % 3 == 0) ? '1' : '0';
  const std::string end = std::string(300, '0') + "1";
  const std::vector<std::string> codes = {start + "1" + end, start + "01" + end, start + "001" + end};
  for (const std::string& code : codes) add_button("key", code.c_str());
  const std::string repeat_code = start + end;
  w.type(control::kRepeatCode, repeat_code);
  settings.PrefixSuffix = 1;
  w.click(control::kOptimize);
  ASSERT_GT(w.text(control::kPrefix).size(), 255u);
  ASSERT_GT(w.text(control::kSuffix).size(), 255u);

  save_as(scratch_dir() + "/long.ir");
  for (int id : {control::kPrefix, control::kSuffix, control::kRepeatCode}) w.set_text(id, "");
  load(scratch_dir() + "/long.ir");
  ASSERT_EQ(button_count(), 3);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    char bits[kCodeSize];
    expand_code(button_table.codes[i], bits);
    EXPECT_EQ(bits, codes[i]) << "button " << i;
  }
  EXPECT_EQ(w.text(control::kRepeatCode), repeat_code);
}

TEST_F(SaveFaultTest, AFileChangedOnDiskSinceItWasLoadedIsNotSavedOverUnseen) {
  open_main_window();
  const std::string path = scratch_dir() + "/remote.ir";
  write_file(path, kOldText);
  load(path);
  save_as(path);
  EXPECT_EQ(log(), "");
  const std::string theirs = "[Buttons]\r\ntheirs=0110\r\n";
  write_file(path, theirs);  // another program's save

  save_as(path);
  EXPECT_EQ(read_file(path), theirs);
  EXPECT_EQ(occurrences(log(), "changed on disk"), 1u) << log();
  save_as(path);
  EXPECT_NE(read_file(path).find("old=1"), std::string::npos);
  EXPECT_EQ(occurrences(log(), "\r\n"), 1u) << log();
}
