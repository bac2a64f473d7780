// Settings files the reader cannot take, and a settings folder that cannot be
// made: nothing is saved over what could not be read, nothing is planted
// where the user's settings are not, and every value that fits a field saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/cli_run.h"
#include "app/main_window_controls.h"
#include "model/settings.h"
#include "model/text.h"
#include "storage/settings_file.h"
#include "support/field_window.h"
#include "support/test_env.h"

using vantrel_test::file_exists;
using vantrel_test::read_file;
using vantrel_test::scratch_dir;
using vantrel_test::source_path;
using vantrel_test::write_file;

namespace {

std::string utf16(const std::string& text) {
  std::string wide = "\xff\xfe";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

class SettingsFaultTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    set_settings_directory(scratch_dir().c_str());
  }
  std::string log() { return fields_.log(); }
  const std::string file_ = scratch_dir() + "/vantrel.ini";
  vantrel_test::FieldWindow fields_;
};

}  // namespace

TEST_F(SettingsFaultTest, AFileThatCannotBeReadIsNeverSavedOver) {
  const std::string shipped = read_file(source_path("config/vantrel.ini"));
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"UTF-16 text", utf16(shipped)},
      {"binary zeros", std::string(3000, '\0')},
      {"text without a section", "CPUspeed=700000\nnotes\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    write_file(file_, f.bytes);
    fields_.dialog().set_text(control::kLog, "");
    load_settings();
    EXPECT_NE(log().find("Not read: \""), std::string::npos) << log();
    settings.CPUspeed = 700000;  // as a capture measures it, then saves
    save_settings();
    save_chosen_settings();
    EXPECT_TRUE(read_file(file_) == f.bytes) << "the file was saved over";
    EXPECT_NE(log().find("Not saved: \""), std::string::npos) << log();
  }
}

TEST_F(SettingsFaultTest, ALongestDeviceValueSaves) {
  write_file(file_, "[Hardware]\r\nMode=Device\r\n");
  load_settings();
  const std::string device = "/dev/" + std::string(kDevicePathSize - 6, 'd');
  bounded_copy(settings.Device, kDevicePathSize, device.c_str(), device.size());
  save_settings();
  EXPECT_NE(read_file(file_).find("Device=" + device + "\r\n"), std::string::npos);
  EXPECT_EQ(log(), "");
}

TEST_F(SettingsFaultTest, TheCommandLineRefusesSettingsItCannotReadAndPlantsNoneWhenTheUsersFolderFails) {
  const std::string shipped = read_file(source_path("config/vantrel.ini"));
  write_file("vantrel.ini", utf16(shipped));
  CliRun run = run_cli({"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("vantrel.ini: cannot be read as settings"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("vantrel.ini"), utf16(shipped));
  EXPECT_FALSE(file_exists("remote.ir"));

  // No settings here, and the user's folder cannot be made: a file where it should be.
  unlink("vantrel.ini");
  write_file("config-file", "");
  const std::string saved = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", (scratch_dir() + "/config-file").c_str(), 1);
  run = run_cli({"--simulate", "--sim-sample", "nec-power", "learn", "remote.ir"});
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_NE(run.out.find("Cannot create"), std::string::npos) << run.out << run.err;
  EXPECT_FALSE(file_exists("vantrel.ini")) << "a settings file of zeros was planted in the start folder";
}
