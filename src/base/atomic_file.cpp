#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int linux_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

std::atomic<unsigned> temp_counter{0};

void fail(AtomicFile& file, int error_number) {
  if (file.error == 0) file.error = error_number != 0 ? error_number : EIO;
}

void refuse(AtomicFile& file, const char* reason) {
  if (file.error == 0) file.refusal = reason;
  fail(file, EINVAL);
}

void flush(AtomicFile& file) {
  std::size_t done = 0;
  while (file.error == 0 && done < file.used) {
    const ssize_t n = file_system_calls.write(file.descriptor, file.buffer + done, file.used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(file, n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  file.used = 0;
}

// Where a path's folder ends: just after its last "/", or 0 for a bare name.
std::size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// The rename is only durable once the folder itself is on the disk. The
// temporary name is spent by then, so its buffer holds the folder's name.
void sync_folder(AtomicFile& file) {
  char* folder = file.temp_path;
  const std::size_t length = folder_length(file.resolved);
  if (length == 0) {
    std::strcpy(folder, ".");
  } else {
    std::memcpy(folder, file.resolved, length);
    folder[length] = '\0';
  }
  const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// A device or FIFO takes the text as it comes; a FIFO without a reader is
// refused at once rather than waited on.
void open_in_place(AtomicFile& file) {
  file.in_place = true;
  file.descriptor = file_system_calls.open(file.resolved, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (file.descriptor < 0) return fail(file, errno);
  const int flags = ::fcntl(file.descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(file.descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

const FileSystemCalls kLinuxFileSystemCalls = {linux_open, ::write, ::fsync, ::close, ::rename, ::fchown, ::fchmod};
FileSystemCalls file_system_calls = kLinuxFileSystemCalls;

void atomic_begin(AtomicFile& file, const char* target, LinkRule links, Durability durability) {
  file.target = target;
  file.durability = durability;
  file.resolved[0] = '\0';
  file.temp_path[0] = '\0';
  file.descriptor = -1;
  file.temp_created = false;
  file.in_place = false;
  file.error = 0;
  file.refusal = nullptr;
  file.used = 0;

  if (std::strlen(target) >= sizeof file.resolved) return fail(file, ENAMETOOLONG);
  std::strcpy(file.resolved, target);
  struct stat old {};
  bool exists = ::lstat(target, &old) == 0;
  if (!exists && errno != ENOENT) return fail(file, errno);
  if (exists && S_ISLNK(old.st_mode) && links == LinkRule::Follow) {
    // realpath needs the link's end to exist; a dangling link is refused, as its target is unknown here.
    if (::realpath(target, file.resolved) == nullptr) return fail(file, errno);
    if (::stat(file.resolved, &old) != 0) return fail(file, errno);
  }
  if (exists && links == LinkRule::Replace && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
    return refuse(file, "is not a regular file, so it is not replaced");
  if (exists) {
    if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)) return open_in_place(file);
    if (S_ISDIR(old.st_mode)) return fail(file, EISDIR);
    if (S_ISREG(old.st_mode)) {
      if (::access(file.resolved, W_OK) != 0) return fail(file, errno);
    } else if (!S_ISLNK(old.st_mode)) {
      return refuse(file, "is neither a regular file nor a character device or FIFO, so it is not replaced");
    }
  }
  const bool keep = exists && S_ISREG(old.st_mode);

  const std::size_t folder = folder_length(file.resolved);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int length = std::snprintf(file.temp_path, sizeof file.temp_path, "%.*s.vantrel-%ld-%u.tmp",
                                     static_cast<int>(folder), file.resolved, static_cast<long>(::getpid()),
                                     temp_counter.fetch_add(1));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof file.temp_path) return fail(file, ENAMETOOLONG);
    // 0666 so that a new file gets the permissions the umask allows, as any new file does.
    file.descriptor =
        file_system_calls.open(file.temp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.descriptor >= 0) break;
    if (errno != EEXIST) return fail(file, errno);
  }
  if (file.descriptor < 0) return fail(file, EEXIST);
  file.temp_created = true;
  if (!keep) return;
  // Owner and group first: changing them clears the set-user and set-group bits that the mode then restores.
  // Only root may give a file away; anyone else keeps what the system allows.
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      file_system_calls.fchown(file.descriptor, old.st_uid, old.st_gid) != 0 && ::geteuid() == 0)
    return fail(file, errno);
  if (file_system_calls.fchmod(file.descriptor, old.st_mode & 07777) != 0) fail(file, errno);
}

void atomic_write(AtomicFile& file, const char* bytes, std::size_t count) {
  while (file.error == 0 && count > 0) {
    if (file.used == sizeof file.buffer) flush(file);
    std::size_t take = sizeof file.buffer - file.used;
    if (take > count) take = count;
    std::memcpy(file.buffer + file.used, bytes, take);
    file.used += take;
    bytes += take;
    count -= take;
  }
}

void atomic_print(AtomicFile& file, const char* format, ...) {
  if (file.error != 0) return;
  char piece[sizeof file.buffer];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (length < 0) return fail(file, EINVAL);
  // Callers print bounded pieces; one that would be cut must not be written cut.
  if (static_cast<std::size_t>(length) >= sizeof piece) return fail(file, EOVERFLOW);
  atomic_write(file, piece, static_cast<std::size_t>(length));
}

void atomic_abandon(AtomicFile& file) {
  if (file.descriptor >= 0) file_system_calls.close(file.descriptor);
  file.descriptor = -1;
  if (file.temp_created) ::unlink(file.temp_path);
  file.temp_created = false;
  fail(file, ECANCELED);
}

bool atomic_commit(AtomicFile& file) {
  if (file.descriptor >= 0) {
    flush(file);
    // A device has nothing to sync (/dev/null refuses with EINVAL); a file must be on the disk before the rename.
    if (file.error == 0 && !file.in_place && file.durability == Durability::Synced &&
        file_system_calls.fsync(file.descriptor) != 0)
      fail(file, errno);
    if (file_system_calls.close(file.descriptor) != 0) fail(file, errno);
    file.descriptor = -1;
  }
  if (file.in_place) return file.error == 0;
  if (file.error == 0 && file_system_calls.rename(file.temp_path, file.resolved) != 0) fail(file, errno);
  if (file.error != 0) {
    if (file.temp_created) ::unlink(file.temp_path);
    file.temp_created = false;
    return false;
  }
  if (file.durability == Durability::Synced) sync_folder(file);
  return true;
}

const char* atomic_reason(const AtomicFile& file) {
  if (file.refusal != nullptr) return file.refusal;
  return std::strerror(file.error);
}
