#include "app/settings_place.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/result.h"

namespace {

constexpr char kFileName[] = "/vantrel.ini";

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;  // whatever it is, it is the file the program uses
}

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// An XDG base folder: the variable when it holds an absolute path, else the
// home folder's default_name.
std::string user_base_folder(const char* variable, const char* default_name) {
  if (const char* xdg = std::getenv(variable); is_absolute(xdg)) return xdg;
  if (const char* home = std::getenv("HOME"); is_absolute(home)) return std::string(home) + "/" + default_name;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && is_absolute(entry->pw_dir))
    return std::string(entry->pw_dir) + "/" + default_name;
  return {};
}

std::string own_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(length))).parent_path();
}

// The folders of a new configuration folder are the user's alone, as the XDG base directories are.
Status make_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(folder)) {
    made /= part;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return fail(ErrorKind::Io, std::strerror(errno));
  }
  if (!std::filesystem::is_directory(folder, error)) return fail(ErrorKind::Io, std::strerror(ENOTDIR));
  return {};
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

SettingsPlace find_settings_place(const SettingsSources& sources) {
  const SettingsPlace start{sources.start_folder, ""};
  if (exists(sources.start_folder + kFileName) || sources.user_folder.empty()) return start;

  const std::string file = sources.user_folder + kFileName;
  const std::string in_use = "Settings file " + quoted(file);
  if (exists(file)) return {sources.user_folder, in_use};

  if (const Status made = make_folder(sources.user_folder); !made)
    return {sources.start_folder, "Cannot create " + quoted(sources.user_folder) + ": " + made.message() +
                                      "; the settings stay with the start folder"};
  for (const std::string& shipped : sources.shipped_files) {
    if (access(shipped.c_str(), R_OK) != 0) continue;
    std::error_code error;
    // Another program starting at the same moment may have made it first: then that one is used.
    if (!std::filesystem::copy_file(shipped, file, error) && !exists(file))
      return {sources.user_folder, "Cannot copy " + quoted(shipped) + " to " + quoted(file) + ": " +
                                       error.message()};
    return {sources.user_folder, in_use + ", a copy of " + quoted(shipped)};
  }
  return {sources.user_folder, in_use + " is missing, and no shipped vantrel.ini was found to copy"};
}

SettingsPlace with_dump_folder(SettingsPlace place, const SettingsSources& sources) {
  if (place.folder == sources.start_folder || sources.cache_folder.empty()) return place;
  if (const Status made = make_folder(sources.cache_folder); !made) {
    place.dump_note = "Cannot create " + quoted(sources.cache_folder) + ": " + made.message() +
                      "; the dump files go to the start folder";
    return place;
  }
  place.dump_folder = sources.cache_folder;
  place.dump_note = "Dump files go to " + quoted(sources.cache_folder);
  return place;
}

SettingsSources settings_sources(const std::string& start_folder) {
  SettingsSources sources{start_folder, {}, {}, {}};
  if (const std::string home = user_base_folder("XDG_CONFIG_HOME", ".config"); !home.empty())
    sources.user_folder = home + "/vantrel";
  if (const std::string cache = user_base_folder("XDG_CACHE_HOME", ".cache"); !cache.empty())
    sources.cache_folder = cache + "/vantrel";
  if (const std::string own = own_folder(); !own.empty())
    sources.shipped_files.push_back(std::filesystem::path(own + "/../share/vantrel/vantrel.ini").lexically_normal());
#ifdef VANTREL_BUILD_TREE_SETTINGS
  if (VANTREL_BUILD_TREE_SETTINGS[0] != '\0') sources.shipped_files.emplace_back(VANTREL_BUILD_TREE_SETTINGS);
#endif
  return sources;
}

namespace {

SettingsSources sources_here() {
  char folder[PATH_MAX];
  // A folder the process cannot name still holds the settings: "." is it, as for the main window.
  return settings_sources(getcwd(folder, sizeof folder) != nullptr ? folder : ".");
}

}  // namespace

SettingsPlace find_settings_place_here() { return find_settings_place(sources_here()); }

SettingsPlace find_window_settings_place_here() {
  const SettingsSources sources = sources_here();
  return with_dump_folder(find_settings_place(sources), sources);
}
