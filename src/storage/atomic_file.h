// Saving a file whole or not at all: the text goes to a temporary file in the
// target's folder, is flushed to the disk, and only then renamed over the
// target. Any failure removes the temporary file, leaves the old one as it was
// and appends one line to the activity log naming the file and the reason.
//
// Nothing here allocates, so the capture worker may save the settings.
#pragma once

#include <climits>
#include <cstddef>
#include <sys/types.h>

struct AtomicFile {
  const char* target;     // the caller's path, kept until atomic_finish
  char temp_path[PATH_MAX];
  int descriptor;         // of the temporary file; -1 when none is open
  bool temp_created;
  int error;              // the first errno that went wrong; 0 while all is well
  bool keep_mode;         // replacing an existing file: its permission bits carry over
  mode_t mode;
  std::size_t used;       // bytes waiting in buffer
  char buffer[1024];
};

// Creates the temporary file. An existing target that this process may not
// write is a failure (EACCES), as replacing it would undo its protection.
void atomic_begin(AtomicFile& file, const char* target);

// After a failure these do nothing; atomic_finish reports it.
void atomic_write(AtomicFile& file, const char* bytes, std::size_t count);
void atomic_print(AtomicFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes, syncs and renames over the target; on failure cleans up and logs
// "Cannot save". True when the target now holds the new text.
bool atomic_finish(AtomicFile& file);
