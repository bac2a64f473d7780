// A capture from a LIRC device that reports whatever the input holds: its
// words, in batches of the sizes the input gives, to a clock of the kernel's
// own. The sample store keeps within its capacity and holds only light and
// dark, and the capture ends however the words run.
#include <linux/lirc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "devices/device_calls.h"
#include "devices/line_devices.h"
#include "fuzz_support.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"

namespace {

constexpr char kPath[] = "/dev/lirc0";
constexpr int kDescriptor = 3;

struct Device {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  std::int64_t now_ns;
} device;

int fake_open(const char* path) { return std::strcmp(path, kPath) == 0 ? kDescriptor : -ENOENT; }
void fake_close(int) {}

int fake_ioctl(int, unsigned long request, void* argument) {
  if (request == LIRC_GET_FEATURES) {
    *static_cast<std::uint32_t*>(argument) =
        LIRC_CAN_REC_MODE2 | LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER | LIRC_CAN_SET_SEND_DUTY_CYCLE;
  }
  return 0;
}

int no_modem_lines(int) { return -ENOTTY; }
int no_modem_lines_set(int, int) { return -ENOTTY; }

// Each batch: one byte of its length in words, then the words.
ssize_t fake_read(int, void* buffer, std::size_t size) {
  if (device.at >= device.size) return -EAGAIN;
  const std::size_t asked = device.data[device.at++];
  const std::size_t words = std::min({asked, size / 4, (device.size - device.at) / 4});
  std::memcpy(buffer, device.data + device.at, words * 4);
  device.at += words * 4;
  device.now_ns += 1000000;
  return static_cast<ssize_t>(words * 4);
}

ssize_t fake_write(int, const void*, std::size_t size) { return static_cast<ssize_t>(size); }

int fake_wait(int, int timeout_ms) {
  if (device.at < device.size) return 1;
  device.now_ns += static_cast<std::int64_t>(timeout_ms) * 1000000;
  return 0;
}

std::int64_t fake_clock() { return device.now_ns += 1000; }
void fake_sleep(std::uint32_t microseconds) { device.now_ns += static_cast<std::int64_t>(microseconds) * 1000; }
bool no_group(const char*, char*, std::size_t) { return false; }

const DeviceSystemCalls kFuzzDevice{fake_open, fake_close, fake_ioctl, no_modem_lines, no_modem_lines_set,
                                    fake_read, fake_write, fake_wait,  fake_clock,     fake_sleep,
                                    no_group};

// The check of a million samples is the harness's own: traced comparison by
// comparison it took nine tenths of each run, and guides the fuzzer nowhere.
__attribute__((noinline, no_sanitize("coverage"))) bool only_light_and_dark() {
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i)
    if (SampleBuffer[i] != kLight && SampleBuffer[i] != kDark) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  device = {data, size, 0, 0};
  device_calls = kFuzzDevice;
  reset_settings();
  settings.Mode = MODE_LIRC;
  settings.NoFill = 1;
  std::strcpy(settings.Device, kPath);
  samples_per_second = 700000.0f;
  reset_line_devices();
  install_line_device(kPath);
  compute_line_masks();
  sample_line();
  FUZZ_CHECK(sample_count <= kSampleCapacity);
  FUZZ_CHECK(only_light_and_dark());
  reset_line_devices();
  return 0;
}
