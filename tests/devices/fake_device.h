// A scripted kernel behind the device backends' system calls: a few device
// files, a clock of its own that every call moves on by what the call costs,
// a serial port whose status lines change at given times, and a LIRC device
// that delivers mode2 words at given times and records what it is told to send.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "signal/timing.h"

namespace device_test {

// The driver's other output bits (the kernel's termios.h), which the C library's headers leave out.
inline constexpr int kTiocmOut1 = 0x2000;
inline constexpr int kTiocmOut2 = 0x4000;
inline constexpr int kTiocmLoop = 0x8000;

enum class FileKind { Tty, Lirc, Other, Forbidden };

struct FakeFile {
  std::string path;
  FileKind kind;
  std::string group = "dialout";
};

// What the LIRC device makes readable at a time: words, or a failure of the read.
struct Delivery {
  std::int64_t at_ns;
  std::vector<std::uint32_t> words;
  int read_error = 0;
};

struct FakeKernel {
  std::int64_t now_ps = 0;
  std::vector<FakeFile> files;
  std::vector<std::string> calls;  // open, close and each ioctl other than TIOCMGET, in order

  // The serial port: its status bits from each time on, in time order.
  std::int64_t read_cost_ps = 1000000000000 / 700000;  // one TIOCMGET: 700,000 a second
  std::int64_t write_cost_ps = 1000000000000 / 700000;
  std::vector<std::pair<std::int64_t, int>> status_changes;
  int outputs = TIOCM_DTR | TIOCM_RTS | kTiocmOut2;  // as the driver leaves them at open
  std::uint64_t status_reads = 0;
  std::int64_t fail_status_reads_after = -1;  // from then on TIOCMGET fails with EIO
  std::vector<std::pair<std::int64_t, int>> outputs_set;  // each TIOCMSET: (at ns, bits)
  std::size_t status_cursor = 0;  // where in status_changes the clock is
  int status = 0;

  // The LIRC device.
  std::uint32_t features = 0;
  std::vector<std::uint32_t> stale_words;  // waiting from before the capture
  std::vector<Delivery> deliveries;         // in time order
  std::size_t next_delivery = 0;
  int rec_mode_error = 0;
  std::uint32_t waits = 0;
  std::vector<std::vector<std::uint32_t>> writes;
  std::vector<std::int64_t> write_starts_ns;
  std::vector<std::uint32_t> carriers;
  std::vector<std::uint32_t> duty_cycles;
  std::vector<std::uint32_t> sleeps_us;

  std::int64_t now_ns() const { return now_ps / 1000; }
  const FakeFile* file(int fd) const;
};

// While it lives, device_calls go to kernel; afterwards the real calls again
// and the device backends are reset.
class FakeKernelScope {
 public:
  explicit FakeKernelScope(FakeKernel& kernel);
  ~FakeKernelScope();
  FakeKernelScope(const FakeKernelScope&) = delete;
  FakeKernelScope& operator=(const FakeKernelScope&) = delete;
};

// The status bits of a receiver on DCD that is asserted while dark, as the
// sequence held down from start_us sends it (frame after frame, every
// period_us, at carrier_hz with the given duty; 0 Hz: demodulated), until until_us.
std::vector<std::pair<std::int64_t, int>> status_of_held_press(const TimingSequence& frame,
                                                               const TimingSequence& repeat,
                                                               std::uint32_t period_us, double carrier_hz,
                                                               double duty, double start_us, double until_us);

// The same press as a LIRC receiver reports it: each pulse and space when it
// ends, a timeout word timeout_us after the last pulse of a burst and the rest
// of the gap before the next pulse, made readable in batches every batch_us.
std::vector<Delivery> mode2_of_held_press(const TimingSequence& frame, const TimingSequence& repeat,
                                          std::uint32_t period_us, double start_us, double until_us,
                                          std::uint32_t timeout_us, std::uint32_t batch_us);

}  // namespace device_test
