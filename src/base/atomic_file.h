// Saving a file whole or not at all, the one way every program file is
// written. A regular file gets the text under a temporary name in its folder,
// flushed to the disk and only then renamed over it, keeping its owner, group
// and permission bits; a symbolic link is followed and its target replaced so;
// a character device or a FIFO (/dev/null, a pipe with a reader) is written in
// place, never replaced; anything else is refused. A failure leaves the old file
// whole and removes the temporary one.
//
// Nothing here allocates, so the capture worker may save the settings and its dumps.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstddef>

// The system calls of the save path, so that the tests can make each step fail.
struct FileSystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
};
extern const FileSystemCalls kLinuxFileSystemCalls;
extern FileSystemCalls file_system_calls;  // kLinuxFileSystemCalls unless a test replaced it

enum class LinkRule {
  Follow,   // a link is written through to its target, as a user's files are
  Replace,  // a link is replaced by the new file, not followed: the dumps, whose names anyone may plant
};

enum class Durability {
  Synced,  // on the disk before it replaces the old file: remotes, settings, exports
  // Renamed whole but not waited on: the dumps, rewritten by every capture and
  // playback, where a sync would cost milliseconds each time and a power cut may
  // lose a diagnostic file but never leaves a torn one.
  Unsynced,
};

struct AtomicFile {
  const char* target;          // the caller's path, kept until atomic_finish
  char resolved[PATH_MAX];     // the file actually written: target, or the end of its links
  char temp_path[PATH_MAX];
  int descriptor;              // of the temporary file, or of the target written in place; -1 when none is open
  bool temp_created;
  bool in_place;               // a device or FIFO written directly
  Durability durability;
  int error;                   // the first errno that went wrong; 0 while all is well
  const char* refusal;         // a reason without an errno ("is a block device"), or null
  std::size_t used;            // bytes waiting in buffer
  char buffer[1024];
};

// Opens the temporary file (or the device). An existing target that this
// process may not write is a failure (EACCES), as replacing it would undo its protection.
void atomic_begin(AtomicFile& file, const char* target, LinkRule links = LinkRule::Follow,
                  Durability durability = Durability::Synced);

// After a failure these do nothing; atomic_commit reports it.
void atomic_write(AtomicFile& file, const char* bytes, std::size_t count);
void atomic_print(AtomicFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Flushes, syncs and renames over the target; on failure cleans up. True when
// the target now holds the new text; else atomic_reason tells why.
bool atomic_commit(AtomicFile& file);

// Why a failed save failed, one phrase ("No space left on device").
const char* atomic_reason(const AtomicFile& file);

// Gives up a save begun: the old file stays, the temporary one goes.
void atomic_abandon(AtomicFile& file);
