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
    sources = {root + "/start", root + "/home/.config/vantrel", {root + "/missing.ini", root + "/share/vantrel.ini"}};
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
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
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
