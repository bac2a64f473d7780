// Where the programs find vantrel.ini: the start folder's first, else the
// user's configuration folder with a copy of the shipped file.
#include "app/settings_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "main_window_fixture.h"
#include "model/activity_log.h"
#include "model/dump_file.h"
#include "sim/sample_remotes.h"
#include "storage/settings_file.h"
#include "support/test_env.h"

using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::write_file;

namespace {

class SettingsPlaceTest : public testing::Test {
 protected:
  void SetUp() override {
    root = scratch_dir() + "/place";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/start");
    std::filesystem::create_directories(root + "/share");
    write_file(root + "/share/vantrel.ini", "[DSP]\r\nBaudMax=4800\r\n");
    sources = {root + "/start", root + "/home/.config/vantrel", {root + "/missing.ini", root + "/share/vantrel.ini"},
               root + "/home/.cache/vantrel"};
  }

  std::string user_file() const { return sources.user_folder + "/vantrel.ini"; }

  std::string root;
  SettingsSources sources;
};

}  // namespace

TEST_F(SettingsPlaceTest, AStartFolderWithAVantrelIniKeepsIt) {
  for (bool as_folder : {false, true}) {  // whatever it is, it is the one the program uses
    std::filesystem::remove_all(sources.start_folder + "/vantrel.ini");
    if (as_folder)
      std::filesystem::create_directory(sources.start_folder + "/vantrel.ini");
    else
      write_file(sources.start_folder + "/vantrel.ini", "");
    const SettingsPlace place = find_settings_place(sources);
    EXPECT_EQ(place.folder, sources.start_folder);
    EXPECT_EQ(place.note, "");
    EXPECT_FALSE(file_exists(root + "/home"));
  }
}

TEST_F(SettingsPlaceTest, TheFirstStartCopiesTheShippedFileAndLaterOnesUseTheCopy) {
  const SettingsPlace first = find_settings_place(sources);
  EXPECT_EQ(first.folder, sources.user_folder);
  EXPECT_EQ(first.note, "Settings file \"" + user_file() + "\", a copy of \"" + root + "/share/vantrel.ini\"");
  EXPECT_EQ(read_file(user_file()), "[DSP]\r\nBaudMax=4800\r\n");
  struct stat info {};
  ASSERT_EQ(stat((root + "/home/.config").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);  // a configuration folder is its user's alone

  write_file(user_file(), "[DSP]\r\nBaudMax=9600\r\n");  // the user's own changes stay
  const SettingsPlace later = find_settings_place(sources);
  EXPECT_EQ(later.folder, sources.user_folder);
  EXPECT_EQ(later.note, "Settings file \"" + user_file() + "\"");
  EXPECT_EQ(read_file(user_file()), "[DSP]\r\nBaudMax=9600\r\n");
  EXPECT_FALSE(file_exists(sources.start_folder + "/vantrel.ini"));
}

TEST_F(SettingsPlaceTest, WhatCannotBeFoundOrMadeIsSaid) {
  sources.shipped_files = {root + "/missing.ini"};
  SettingsPlace place = find_settings_place(sources);
  EXPECT_EQ(place.folder, sources.user_folder);  // a first save creates the file there
  EXPECT_EQ(place.note, "Settings file \"" + user_file() + "\" is missing, and no shipped vantrel.ini was found to copy");
  EXPECT_FALSE(file_exists(user_file()));

  write_file(root + "/plain", "");
  sources.user_folder = root + "/plain/vantrel";
  place = find_settings_place(sources);
  EXPECT_EQ(place.folder, sources.start_folder);
  EXPECT_EQ(place.note, "Cannot create \"" + sources.user_folder +
                            "\": Not a directory; the settings stay with the start folder");

  sources.user_folder = "";  // no home to name: the start folder, as ever
  place = find_settings_place(sources);
  EXPECT_EQ(place.folder, sources.start_folder);
  EXPECT_EQ(place.note, "");
}

// With the user's settings the dumps go to the user's cache folder, made when
// missing; beside a vantrel.ini of the start folder they stay there.
TEST_F(SettingsPlaceTest, TheDumpsGoToTheUsersCacheWithTheUsersSettings) {
  const SettingsPlace user = with_dump_folder(find_settings_place(sources), sources);
  EXPECT_EQ(user.dump_folder, sources.cache_folder);
  EXPECT_EQ(user.dump_note, "Dump files go to \"" + sources.cache_folder + "\"");
  EXPECT_TRUE(std::filesystem::is_directory(sources.cache_folder));

  write_file(root + "/blocked", "");  // a file where a folder must be made
  sources.cache_folder = root + "/blocked/vantrel";
  const SettingsPlace blocked = with_dump_folder(find_settings_place(sources), sources);
  EXPECT_EQ(blocked.dump_folder, "");
  EXPECT_EQ(blocked.dump_note.rfind("Cannot create \"" + sources.cache_folder + "\": ", 0), 0u) << blocked.dump_note;

  write_file(sources.start_folder + "/vantrel.ini", "");
  const SettingsPlace start = with_dump_folder(find_settings_place(sources), sources);
  EXPECT_EQ(start.dump_folder, "");
  EXPECT_EQ(start.dump_note, "");
}

TEST_F(SettingsPlaceTest, TheUserFolderComesFromXdgConfigHomeThenHome) {
  const std::string xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const struct {
    const char* xdg;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/x/config", "/home/u", "/x/config/vantrel"},
      {"", "/home/u", "/home/u/.config/vantrel"},
      {"relative/config", "/home/u", "/home/u/.config/vantrel"},  // only an absolute path counts
  };
  for (const auto& c : cases) {
    setenv("XDG_CONFIG_HOME", c.xdg, 1);
    setenv("HOME", c.home, 1);
    EXPECT_EQ(settings_sources("/start").user_folder, c.folder) << c.xdg;
  }
  // The dumps' folder likewise, from XDG_CACHE_HOME or ~/.cache.
  const std::string cache = std::getenv("XDG_CACHE_HOME");
  for (const auto& c : cases) {
    auto as_cache = [](std::string path) {
      if (const std::size_t at = path.find("config"); at != std::string::npos) path.replace(at, 6, "cache");
      return path;
    };
    setenv("XDG_CACHE_HOME", as_cache(c.xdg).c_str(), 1);
    setenv("HOME", c.home, 1);
    const std::string expected = as_cache(c.folder);
    EXPECT_EQ(settings_sources("/start").cache_folder, expected) << c.xdg;
  }
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  setenv("HOME", home.c_str(), 1);

  // From the build folder the source tree's file is the shipped one.
  const SettingsSources here = settings_sources("/start");
  EXPECT_EQ(here.start_folder, "/start");
  ASSERT_FALSE(here.shipped_files.empty());
  EXPECT_EQ(here.shipped_files.back(), vantrel_test::source_path("config/vantrel.ini"));
}

// The window reads the settings where the place says and logs its note; the
// capture's dumps still go to the folder it opened in.
TEST_F(MainWindowTest, OpensWithTheSettingsOfItsPlaceAndSaysWhichFileItIs) {
  std::filesystem::create_directories("config/vantrel");
  write_file("config/vantrel/vantrel.ini", "[Hardware]\r\nAddress=2f8\r\n");
  const SettingsPlace place{scratch_dir() + "/config/vantrel", "Settings file \"somewhere\""};
  MainWindowHandler handler(file_chooser_, &place);
  HeadlessDialog& w = system_.open(kMainWindowTemplate, handler);
  EXPECT_EQ(settings.Address, 0x2F8);
  EXPECT_EQ(std::string(settings_path()), scratch_dir() + "/config/vantrel/vantrel.ini");
  EXPECT_EQ(std::string(main_window_state.working_directory), scratch_dir());
  EXPECT_EQ(w.text(control::kLog), "Settings file \"somewhere\"\r\n");
  w.click(control::kClose);
}

// The window names the dumps' folder, and a capture leaves its dumps there only.
TEST_F(MainWindowTest, WithTheUsersSettingsTheCapturesDumpsGoToTheUsersCache) {
  std::filesystem::create_directories("config/vantrel");
  std::filesystem::create_directories("cache/vantrel");
  write_file("config/vantrel/vantrel.ini", read_file(vantrel_test::source_path("config/vantrel.ini")));
  const std::string cache = scratch_dir() + "/cache/vantrel";
  SettingsPlace place{scratch_dir() + "/config/vantrel", "Settings file \"somewhere\""};
  place.dump_folder = cache;
  place.dump_note = "Dump files go to \"" + cache + "\"";
  MainWindowHandler handler(file_chooser_, &place);
  HeadlessDialog& w = system_.open(kMainWindowTemplate, handler);
  EXPECT_EQ(w.text(control::kLog), "Settings file \"somewhere\"\r\nDump files go to \"" + cache + "\"\r\n");
  sim_hold(*find_sample_button("nec-power"), 20000);
  w.click(control::kRead);
  ASSERT_TRUE(system_.pump_until([] { return !capture_running(); }));
  EXPECT_TRUE(std::filesystem::exists(cache + "/ir_data.raw"));
  EXPECT_FALSE(std::filesystem::exists(scratch_dir() + "/ir_data.raw"));
  set_dump_folder("");
  main_window = nullptr;
}
