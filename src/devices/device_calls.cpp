#include "devices/device_calls.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

int linux_open(const char* path) {
  // Not blocking, so that a serial port opens without waiting for DCD; never
  // the controlling terminal.
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

void linux_close(int fd) { ::close(fd); }

int linux_ioctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument) == 0 ? 0 : -errno;
}

int linux_get_modem_lines(int fd) {
  int lines = 0;
  return ::ioctl(fd, TIOCMGET, &lines) == 0 ? lines : -errno;
}

int linux_set_modem_lines(int fd, int lines) { return ::ioctl(fd, TIOCMSET, &lines) == 0 ? 0 : -errno; }

ssize_t linux_read(int fd, void* buffer, std::size_t size) {
  const ssize_t got = ::read(fd, buffer, size);
  return got >= 0 ? got : -errno;
}

ssize_t linux_write(int fd, const void* buffer, std::size_t size) {
  const ssize_t put = ::write(fd, buffer, size);
  return put >= 0 ? put : -errno;
}

int linux_wait_readable(int fd, int timeout_ms) {
  pollfd watched{fd, POLLIN, 0};
  const int ready = ::poll(&watched, 1, timeout_ms);
  if (ready < 0) return -errno;
  if (ready == 0) return 0;
  if ((watched.revents & POLLNVAL) != 0) return -EBADF;
  // A device that went away answers with an error or a hang-up.
  if ((watched.revents & POLLIN) == 0) return -ENODEV;
  return 1;
}

std::int64_t linux_monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void linux_sleep_us(std::uint32_t microseconds) {
  timespec wait{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

bool linux_owning_group(const char* path, char* name, std::size_t size) {
  struct stat info {};
  if (::stat(path, &info) != 0) return false;
  group entry{};
  group* found = nullptr;
  char strings[1024];
  if (getgrgid_r(info.st_gid, &entry, strings, sizeof strings, &found) != 0 || found == nullptr) return false;
  std::snprintf(name, size, "%s", found->gr_name);
  return true;
}

}  // namespace

const DeviceSystemCalls kLinuxDeviceCalls{
    linux_open,  linux_close,         linux_ioctl,        linux_get_modem_lines, linux_set_modem_lines,
    linux_read,  linux_write,         linux_wait_readable, linux_monotonic_ns,   linux_sleep_us,
    linux_owning_group};

DeviceSystemCalls device_calls{
    linux_open,  linux_close,         linux_ioctl,        linux_get_modem_lines, linux_set_modem_lines,
    linux_read,  linux_write,         linux_wait_readable, linux_monotonic_ns,   linux_sleep_us,
    linux_owning_group};
