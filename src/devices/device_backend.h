// What the device selection knows of each kind of device, one row each, and
// what the backends share: the failure of a device in use, and the machine
// operations of a device that gives nothing.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "port/machine_ops.h"

struct DeviceBackend {
  std::int32_t mode;       // the settings' Mode that chooses it, a HardwareMode
  const char* kind;        // as the log names it: "a serial port"
  const char* probe_name;  // the request that tells the kind, as the log names it
  // Whether the device open at fd answers the probe; the error's message is
  // the probe's name and the reason of the answer ("TIOCMGET: Inappropriate ioctl for device").
  Status (*probe)(int fd);
  // Takes the lines over for the device open at fd, at path (which stays valid
  // until stop): installs its machine operations and hooks, and says what it can do.
  void (*start)(int fd, const char* path);
  // Lets go of the device before it is closed.
  void (*stop)();
};

extern const DeviceBackend kTtyBackend;
extern const DeviceBackend kLircBackend;

// A probe's answer (0, or minus an errno) as its Status, the message naming
// the backend's probe request.
Status probe_answer(const DeviceBackend& backend, int answer);

// The device failed in use: what is the call, error minus its errno. One log
// line names the device and the reason; the device is closed, and until the
// next command opens it again it reads as silent and is not written.
void device_failed(const char* what, int error);

// How many times a device failed in use since the program started: a capture
// during which it grew read only a part of its samples, and learns nothing.
unsigned device_failure_count();

// The capture of a device that gives nothing: the whole SampleBuffer silent
// at once, rather than the sampling loop timing a million reads of nothing
// (which it would take for a timer failure). True, as a sample_itself hook.
bool sample_silence();

// The counter of every device backend: the monotonic clock of device_calls, in nanoseconds.
std::int64_t device_counter_now();
std::int64_t device_counter_frequency();

// Reads 0, writes nothing, and counts with the devices' counter.
extern const MachineOps kSilentDeviceOps;
