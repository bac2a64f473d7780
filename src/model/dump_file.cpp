#include "model/dump_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// Static, as the worker's stack is small (and holds its thread-local storage too).
// Only the capture worker writes dumps in pieces; whole ones come from it and from playback.
AtomicFile piecewise_dump;
AtomicFile whole_dump;
std::mutex whole_dump_lock;
// The save path keeps the name it is given until the commit, so each kind of dump has its own.
char piecewise_path[PATH_MAX];
char whole_path[PATH_MAX];

// The dumps' folder as an absolute path, resolved once at start, so that a later
// change of the current directory moves no dump; empty for the current directory.
char g_dump_folder[PATH_MAX];

// The dump's path in the folder; a name that does not fit is left empty, which the save path refuses.
const char* in_dump_folder(char (&path)[PATH_MAX], const char* name) {
  if (g_dump_folder[0] == '\0') return name;
  const int length = std::snprintf(path, sizeof path, "%s/%s", g_dump_folder, name);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) path[0] = '\0';
  return path;
}

}  // namespace

bool set_dump_folder(const char* folder) {
  g_dump_folder[0] = '\0';
  if (folder == nullptr || folder[0] == '\0') return true;
  const int opened = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return false;
  ::close(opened);
  if (::realpath(folder, g_dump_folder) == nullptr) {
    g_dump_folder[0] = '\0';
    return false;
  }
  return true;
}

DumpFile create_dump(const char* name) {
  atomic_begin(piecewise_dump, in_dump_folder(piecewise_path, name), LinkRule::Replace, Durability::Unsynced);
  return DumpFile{&piecewise_dump};
}

void append_dump(DumpFile& dump, const void* data, std::size_t size) {
  atomic_write(*dump.file, static_cast<const char*>(data), size);
}

void close_dump(DumpFile& dump) { (void)atomic_commit(*dump.file); }

void write_dump(const char* name, const void* data, std::size_t size) {
  const std::lock_guard<std::mutex> hold(whole_dump_lock);
  atomic_begin(whole_dump, in_dump_folder(whole_path, name), LinkRule::Replace, Durability::Unsynced);
  atomic_write(whole_dump, static_cast<const char*>(data), size);
  (void)atomic_commit(whole_dump);
}
