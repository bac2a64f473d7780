#include "storage/change_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Result<ChangeLock> ChangeLock::take(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return fail(ErrorKind::Io, path + ": cannot lock its folder " + folder + ": " + std::strerror(errno));
  int locked;
  while ((locked = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int error = errno;
    ::close(descriptor);
    return fail(ErrorKind::Io, path + ": cannot lock its folder " + folder + ": " + std::strerror(error));
  }
  return ChangeLock(descriptor);
}

ChangeLock::~ChangeLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
}
