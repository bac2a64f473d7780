#include "storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "storage/text_file.h"

namespace {

std::atomic<unsigned> temp_counter{0};

void fail(AtomicFile& file, int error_number) {
  if (file.error == 0) file.error = error_number != 0 ? error_number : EIO;
}

void flush(AtomicFile& file) {
  std::size_t done = 0;
  while (file.error == 0 && done < file.used) {
    const ssize_t n = ::write(file.descriptor, file.buffer + done, file.used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(file, n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  file.used = 0;
}

// Where the target's folder ends: just after its last "/", or 0 for a bare name.
std::size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// The rename is only durable once the folder itself is on the disk. The
// temporary name is spent by then, so its buffer holds the folder's name.
void sync_folder(AtomicFile& file) {
  char* folder = file.temp_path;
  const std::size_t length = folder_length(file.target);
  if (length == 0) {
    std::strcpy(folder, ".");
  } else {
    std::memcpy(folder, file.target, length);
    folder[length] = '\0';
  }
  const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

void atomic_begin(AtomicFile& file, const char* target) {
  file.target = target;
  file.temp_path[0] = '\0';
  file.descriptor = -1;
  file.temp_created = false;
  file.error = 0;
  file.keep_mode = false;
  file.mode = 0;
  file.used = 0;

  struct stat old {};
  if (::stat(target, &old) == 0) {
    if (::access(target, W_OK) != 0) return fail(file, errno);
    file.keep_mode = S_ISREG(old.st_mode);
    file.mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(file, errno);
  }

  const std::size_t folder = folder_length(target);
  if (folder >= PATH_MAX) return fail(file, ENAMETOOLONG);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int length = std::snprintf(file.temp_path, sizeof file.temp_path, "%.*s.vantrel-%ld-%u.tmp",
                                     static_cast<int>(folder), target, static_cast<long>(::getpid()),
                                     temp_counter.fetch_add(1));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof file.temp_path)
      return fail(file, ENAMETOOLONG);
    // 0666 so that a new file gets the permissions the umask allows, as any new file does.
    file.descriptor = ::open(file.temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.descriptor >= 0) break;
    if (errno != EEXIST) return fail(file, errno);
  }
  if (file.descriptor < 0) return fail(file, EEXIST);
  file.temp_created = true;
  if (file.keep_mode && ::fchmod(file.descriptor, file.mode) != 0) fail(file, errno);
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

bool atomic_finish(AtomicFile& file) {
  if (file.descriptor >= 0) {
    flush(file);
    if (file.error == 0 && ::fsync(file.descriptor) != 0) fail(file, errno);
    if (::close(file.descriptor) != 0) fail(file, errno);
    file.descriptor = -1;
  }
  if (file.error == 0 && ::rename(file.temp_path, file.target) != 0) fail(file, errno);
  if (file.error != 0) {
    if (file.temp_created) ::unlink(file.temp_path);
    log_file_failure("Cannot save", file.target, file.error);
    return false;
  }
  sync_folder(file);
  return true;
}
