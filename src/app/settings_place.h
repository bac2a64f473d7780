// Where the programs keep vantrel.ini. A vantrel.ini in the start folder comes
// first, as always. Without one, the programs use the user's configuration
// folder, $XDG_CONFIG_HOME/vantrel (~/.config/vantrel by default), which gets a
// copy of the shipped vantrel.ini the first time. The window programs' dumps
// go to the start folder with a vantrel.ini there, else to the user's cache
// folder, $XDG_CACHE_HOME/vantrel (~/.cache/vantrel by default); the command
// line's stay in the start folder.
#pragma once

#include <string>
#include <vector>

struct SettingsPlace {
  std::string folder;  // holds the vantrel.ini that is loaded and saved
  std::string note;    // a log line naming the file when it is not the start folder's; else empty
  std::string dump_folder{};  // where the dumps go: empty for the start folder
  std::string dump_note{};    // a log line naming that folder when it is not the start folder; else empty
};

struct SettingsSources {
  std::string start_folder;
  std::string user_folder;                 // empty when none can be named
  std::vector<std::string> shipped_files;  // copies of the shipped vantrel.ini, the first one found is used
  std::string cache_folder{};              // the user's folder for the dumps; empty when none can be named
};

// Creates the user folder and its copy of the shipped file when they are missing.
SettingsPlace find_settings_place(const SettingsSources& sources);

// This process's sources for the start folder: the user folder from
// XDG_CONFIG_HOME, else HOME (either only when it is an absolute path), else the
// password database, and the cache folder likewise from XDG_CACHE_HOME or ~/.cache; the shipped file installed beside the program
// (../share/vantrel/vantrel.ini from its own folder), else the source tree's
// config/vantrel.ini for a program run from its build folder.
SettingsSources settings_sources(const std::string& start_folder);

// place with the dumps' folder of a window program: with the user's settings
// (place's folder is not the start folder) the user's cache folder, made when
// missing, and a note naming it; a folder that cannot be made leaves the dumps
// in the start folder and the note says so.
SettingsPlace with_dump_folder(SettingsPlace place, const SettingsSources& sources);

// find_settings_place(settings_sources(the current folder)).
SettingsPlace find_settings_place_here();

// The same with the dumps' folder of a window program (with_dump_folder).
SettingsPlace find_window_settings_place_here();
