#include "remote_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/file_chooser.h"
#include "storage/text_file.h"

Result<NamedFile> name_file(const std::string& given, bool add_extension) {
  NamedFile file;
  file.shown = given;
  if (add_extension && given.find(".ir") == std::string::npos) file.shown += ".ir";
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(file.shown, failure);
  if (failure) return fail(ErrorKind::BadInput, "cannot be made absolute: " + failure.message());
  file.path = absolute.lexically_normal().string();
  if (file.path.size() > kFileChooserPathSize - 1)
    return fail(ErrorKind::Capacity, "the full path is longer than the 255 characters that the file dialogs take");
  return file;
}

Status check_readable(const std::string& path) {
  std::FILE* file = open_for_reading(path.c_str());
  if (file == nullptr) {
    const int reason = errno;
    return fail(reason == ENOENT ? ErrorKind::NotFound : ErrorKind::Io, reading_failure_text(reason));
  }
  std::fclose(file);
  return {};
}

std::string write_problem(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0)
    return std::string(": ") + std::strerror(errno);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (access(folder.c_str(), W_OK | X_OK) == 0) return "";
  return std::string(": ") + std::strerror(errno) + " (folder " + folder + ")";
}

FileStamp file_stamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FileStamp{false, 0, 0, {}};
  return FileStamp{true, info.st_dev, info.st_ino, info.st_mtim};
}

bool file_replaced(const FileStamp& before, const FileStamp& after) {
  if (!after.exists) return false;
  if (!before.exists) return true;
  return after.device != before.device || after.inode != before.inode ||
         after.modified.tv_sec != before.modified.tv_sec || after.modified.tv_nsec != before.modified.tv_nsec;
}
