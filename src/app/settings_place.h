// Where the programs keep vantrel.ini. A vantrel.ini in the start folder comes
// first, as always. Without one, the programs use the user's configuration
// folder, $XDG_CONFIG_HOME/vantrel (~/.config/vantrel by default), which gets a
// copy of the shipped vantrel.ini the first time. The capture's dumps stay in
// the start folder either way.
#pragma once

#include <string>
#include <vector>

struct SettingsPlace {
  std::string folder;  // holds the vantrel.ini that is loaded and saved
  std::string note;    // a log line naming the file when it is not the start folder's; else empty
};

struct SettingsSources {
  std::string start_folder;
  std::string user_folder;                 // empty when none can be named
  std::vector<std::string> shipped_files;  // copies of the shipped vantrel.ini, the first one found is used
};

// Creates the user folder and its copy of the shipped file when they are missing.
SettingsPlace find_settings_place(const SettingsSources& sources);

// This process's sources for the start folder: the user folder from
// XDG_CONFIG_HOME, else HOME (either only when it is an absolute path), else the
// password database; the shipped file installed beside the program
// (../share/vantrel/vantrel.ini from its own folder), else the source tree's
// config/vantrel.ini for a program run from its build folder.
SettingsSources settings_sources(const std::string& start_folder);

// find_settings_place(settings_sources(the current folder)).
SettingsPlace find_settings_place_here();
