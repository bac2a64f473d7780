#include "model/dump_file.h"

#include <mutex>

namespace {
// Static, as the worker's stack is small (and holds its thread-local storage too).
// Only the capture worker writes dumps in pieces; whole ones come from it and from playback.
AtomicFile piecewise_dump;
AtomicFile whole_dump;
std::mutex whole_dump_lock;
}  // namespace

DumpFile create_dump(const char* name) {
  atomic_begin(piecewise_dump, name, LinkRule::Replace);
  return DumpFile{&piecewise_dump};
}

void append_dump(DumpFile& dump, const void* data, std::size_t size) {
  atomic_write(*dump.file, static_cast<const char*>(data), size);
}

void close_dump(DumpFile& dump) { (void)atomic_commit(*dump.file); }

void write_dump(const char* name, const void* data, std::size_t size) {
  const std::lock_guard<std::mutex> hold(whole_dump_lock);
  atomic_begin(whole_dump, name, LinkRule::Replace);
  atomic_write(whole_dump, static_cast<const char*>(data), size);
  (void)atomic_commit(whole_dump);
}
