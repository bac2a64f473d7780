#include "devices/line_devices.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <string>

#include "devices/device_backend.h"
#include "devices/device_calls.h"
#include "model/activity_log.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "model/text.h"
#include "port/hardware_ops.h"
#include "port/line_io.h"

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

// One row per kind of device; a device given by path is asked in this order.
const DeviceBackend* const kBackends[] = {&kTtyBackend, &kLircBackend};

struct OpenDevice {
  int fd;
  const DeviceBackend* backend;
  char path[kDevicePathSize];
};

OpenDevice device{-1, nullptr, ""};
char path_for_the_run[kDevicePathSize];  // empty: the settings choose
// The run's device could not be opened or failed in use: the run is one
// command, so it is not asked again (nor told again) until it ends.
bool run_device_given_up = false;

constexpr const char kSilentAfterwards[] = "it reads as silent and nothing is sent";

std::uint8_t silent_read_port(std::uint16_t) { return 0; }
void silent_write_port(std::uint16_t, std::uint8_t) {}
void silent_interrupts() {}

const DeviceBackend* backend_for_mode(std::int32_t mode) {
  for (const DeviceBackend* backend : kBackends)
    if (backend->mode == mode) return backend;
  return nullptr;
}

void close_device() {
  if (device.backend != nullptr) device.backend->stop();
  if (device.fd >= 0) device_calls.close(device.fd);
  device.fd = -1;
  device.backend = nullptr;
  device.path[0] = '\0';
  machine_ops = kSilentDeviceOps;
  line_device_hooks.sample_itself = sample_silence;
  line_device_hooks.transmit_itself = nullptr;
}

// printf onto the end of text, within size bytes.
__attribute__((format(printf, 3, 4))) void append_format(char* text, std::size_t size, const char* format, ...) {
  const std::size_t used = std::strlen(text);
  if (used + 1 >= size) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text + used, size - used, format, arguments);
  va_end(arguments);
}

const char* reason(int error) { return std::strerror(error < 0 ? -error : error); }

void report_open_failure(const char* path, int error) {
  char group[256];
  char who[320] = "";
  if (error == -EACCES || error == -EPERM) {
    if (device_calls.owning_group(path, group, sizeof group) && std::strcmp(group, "root") != 0)
      std::snprintf(who, sizeof who, " (members of the group %s may use it)", group);
    else
      std::snprintf(who, sizeof who, " (only root may use it, unless a udev rule gives it a group)");
  }
  log_format("%s: cannot open: %s%s; %s\r\n", path, reason(error), who, kSilentAfterwards);
}

// The backend whose probe the device answers: wanted alone, or the first that fits.
const DeviceBackend* recognise(int fd, const char* path, const DeviceBackend* wanted) {
  char kinds[kLogLineSize] = "";
  char answers[kLogLineSize] = "";
  for (const DeviceBackend* backend : kBackends) {
    if (wanted != nullptr && backend != wanted) continue;
    const Status answer = backend->probe(fd);
    if (answer) return backend;
    const bool first = kinds[0] == '\0';
    append_format(kinds, sizeof kinds, "%s%s", first ? "" : " nor ", backend->kind);
    append_format(answers, sizeof answers, "%s%s", first ? "" : "; ", answer.message().c_str());
  }
  log_format("%s: %s%s (%s); %s\r\n", path, wanted != nullptr ? "not " : "neither ", kinds, answers,
             kSilentAfterwards);
  return nullptr;
}

void open_device(const char* path, const DeviceBackend* wanted) {
  if (path[0] == '\0') {
    log_format("no Device is set in [Hardware] for %s; %s\r\n", wanted->kind, kSilentAfterwards);
    return;
  }
  const int fd = device_calls.open(path);
  if (fd < 0) {
    report_open_failure(path, fd);
    return;
  }
  const DeviceBackend* backend = recognise(fd, path, wanted);
  if (backend == nullptr) {
    device_calls.close(fd);
    return;
  }
  device.fd = fd;
  device.backend = backend;
  bounded_copy(device.path, sizeof device.path, path, kDevicePathSize);
  backend->start(fd, device.path);
}

// Before every use of the lines: the device the run or the settings name is
// the one open, or is opened now, once; a failure is told and not retried
// until the next command (for the run's device: the run).
void follow_settings() {
  const bool for_the_run = path_for_the_run[0] != '\0';
  if (for_the_run && run_device_given_up) return;
  const DeviceBackend* wanted = for_the_run ? nullptr : backend_for_mode(settings.Mode);
  if (!for_the_run && wanted == nullptr) {
    if (device.fd >= 0) close_device();
    install_hardware_ops();
    line_device_hooks.sample_itself = nullptr;
    line_device_hooks.transmit_itself = nullptr;
    return;
  }
  const char* path = for_the_run ? path_for_the_run : settings.Device;
  const bool same = device.fd >= 0 && std::strncmp(device.path, path, kDevicePathSize) == 0 &&
                    (wanted == nullptr || wanted == device.backend);
  if (same) return;
  close_device();
  open_device(path, wanted);
  if (for_the_run && device.fd < 0) run_device_given_up = true;
}

}  // namespace

Status probe_answer(const DeviceBackend& backend, int answer) {
  if (answer == 0) return {};
  return fail(ErrorKind::Unsupported, std::string(backend.probe_name) + ": " + reason(answer));
}

bool sample_silence() {
  std::memset(SampleBuffer, kLight, kSampleCapacity);
  return true;
}

std::int64_t device_counter_now() { return device_calls.monotonic_ns(); }
std::int64_t device_counter_frequency() { return kNanosPerSecond; }

const MachineOps kSilentDeviceOps{silent_read_port,  silent_write_port,  silent_interrupts,
                                  silent_interrupts, device_counter_now, device_counter_frequency};

namespace {

std::atomic<unsigned> failures{0};

}  // namespace

unsigned device_failure_count() { return failures.load(); }

void device_failed(const char* what, int error) {
  failures.fetch_add(1);
  log_format("%s: %s: %s; %s until the next command\r\n", device.path, what, reason(error), kSilentAfterwards);
  close_device();
  if (path_for_the_run[0] != '\0') run_device_given_up = true;
}

void install_line_devices() {
  path_for_the_run[0] = '\0';
  run_device_given_up = false;
  install_hardware_ops();
  line_device_hooks.follow_settings = follow_settings;
}

void install_line_device(const char* path) {
  install_line_devices();
  bounded_copy(path_for_the_run, sizeof path_for_the_run, path, kDevicePathSize);
}

void reset_line_devices() {
  close_device();
  path_for_the_run[0] = '\0';
  run_device_given_up = false;
  line_device_hooks = LineDeviceHooks{nullptr, nullptr, nullptr};
  machine_ops = kNullMachineOps;
}
