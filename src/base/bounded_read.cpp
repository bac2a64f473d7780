#include "base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

std::FILE* open_regular_file(const char* path, std::uint64_t max_bytes) {
  // Non-blocking, so that a FIFO without a writer cannot hold the open up.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  int refusal = 0;
  if (::fstat(fd, &info) != 0)
    refusal = errno;
  else if (S_ISDIR(info.st_mode))
    refusal = EISDIR;
  else if (!S_ISREG(info.st_mode))
    refusal = kNotRegularFile;
  else if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
    refusal = kFileTooLarge;  // a sparse file of gigabytes is refused without reading it
  std::FILE* file = refusal == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (refusal == 0) refusal = errno;
    ::close(fd);
    errno = refusal;
  }
  return file;
}

std::string open_failure_text(int error_number, std::uint64_t max_bytes, const char* cap_name) {
  if (error_number == kNotRegularFile) return "not a regular file";
  if (error_number == kFileTooLarge)
    return "larger than the " + std::to_string(max_bytes / (1024 * 1024)) + " MB " + cap_name + " may hold";
  return std::strerror(error_number);
}
