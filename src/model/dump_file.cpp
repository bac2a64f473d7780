#include "model/dump_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The dumps' folder, opened once, so that a dump names no path of its own.
int g_dump_folder = AT_FDCWD;

}  // namespace

bool set_dump_folder(const char* folder) {
  if (g_dump_folder != AT_FDCWD) ::close(g_dump_folder);
  g_dump_folder = AT_FDCWD;
  if (folder == nullptr || folder[0] == '\0') return true;
  const int opened = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return false;
  g_dump_folder = opened;
  return true;
}

DumpFile create_dump(const char* name) {
  return DumpFile{::openat(g_dump_folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
}

void append_dump(DumpFile& file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (file.descriptor >= 0 && size > 0) {
    const ssize_t written = ::write(file.descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a dump that cannot be written is given up
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void close_dump(DumpFile& file) {
  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = -1;
}

void write_dump(const char* name, const void* data, std::size_t size) {
  DumpFile file = create_dump(name);
  append_dump(file, data, size);
  close_dump(file);
}
