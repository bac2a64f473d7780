// The system calls the device backends make, as one table of functions so
// that tests can put a scripted device in their place. Each returns what its
// call gives on success and minus the errno value on failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct DeviceSystemCalls {
  int (*open)(const char* path);  // for reading and writing, never blocking: a descriptor
  void (*close)(int fd);
  int (*ioctl)(int fd, unsigned long request, void* argument);  // 0
  // A serial port's modem lines as TIOCM bits (TIOCMGET), and its outputs set
  // to them (TIOCMSET, giving 0): once a sample, so each a call of its own.
  int (*get_modem_lines)(int fd);
  int (*set_modem_lines)(int fd, int lines);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);       // bytes; -EAGAIN when nothing waits
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  int (*wait_readable)(int fd, int timeout_ms);  // 1 readable, 0 timed out
  std::int64_t (*monotonic_ns)();
  void (*sleep_us)(std::uint32_t microseconds);
  // The name of the group that owns the file at path; false when it cannot be told.
  bool (*owning_group)(const char* path, char* name, std::size_t size);
};

// The real system calls.
extern const DeviceSystemCalls kLinuxDeviceCalls;
extern DeviceSystemCalls device_calls;
