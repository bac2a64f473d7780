// A serial port through its tty driver: TIOCMGET reads the modem-status lines
// and TIOCMSET sets DTR and RTS, in the bits of the UART's registers, so that
// the sampling loop, its rate measurement and the transmit loop run as they
// do on the registers themselves. Needs only read and write access to the device.
#include <sys/ioctl.h>

#include <cstring>

#include "devices/device_backend.h"
#include "devices/device_calls.h"
#include "model/activity_log.h"
#include "model/settings.h"
#include "port/hardware_ops.h"
#include "port/line_io.h"

namespace {

// Before each capture the lines are read for up to this many reads or this
// long, to tell whether the capture can see what the settings look for.
constexpr std::uint32_t kRateProbeReads = 4096;
constexpr std::int64_t kRateProbeNs = 20000000;
// A carrier period needs four samples: a third-duty pulse then gets one of its own.
constexpr double kFewestSamplesPerCarrierPeriod = 4;
// TIOCMGET's bits that are not other outputs of the driver (OUT1, OUT2, which
// gates a PC UART's interrupt, LOOP): every TIOCMSET keeps those as they were.
constexpr int kNotOtherOutputs = TIOCM_DTR | TIOCM_RTS | TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG;

struct Tty {
  int fd;
  const char* path;
  int other_outputs;  // as the driver had them
  bool priority_reported;
  bool memory_reported;
};

Tty tty{-1, "", 0, false, false};

// The modem-status register's bit for each status line.
struct StatusLine {
  int tiocm;
  std::uint8_t register_bit;
};
constexpr StatusLine kStatusLines[] = {{TIOCM_CAR, rx_line_bit(RX_DCD)},
                                       {TIOCM_DSR, rx_line_bit(RX_DSR)},
                                       {TIOCM_CTS, rx_line_bit(RX_CTS)},
                                       {TIOCM_RNG, rx_line_bit(RX_RI)}};

// The four status bits lie next to each other in TIOCMGET's answer, so the
// register's bits are one look-up a sample.
constexpr int kStatusShift = 5;
static_assert((TIOCM_CTS | TIOCM_CAR | TIOCM_RNG | TIOCM_DSR) == 0xF << kStatusShift);
struct StatusTable {
  std::uint8_t bits[16];
};
constexpr StatusTable make_status_table() {
  StatusTable table{};
  for (int index = 0; index < 16; ++index)
    for (const StatusLine& line : kStatusLines)
      if (((index << kStatusShift) & line.tiocm) != 0) table.bits[index] |= line.register_bit;
  return table;
}
constexpr StatusTable kStatusTable = make_status_table();

std::uint8_t status_register(int lines) { return kStatusTable.bits[(lines >> kStatusShift) & 0xF]; }

__attribute__((noinline, cold)) std::uint8_t read_failed(int error) {
  device_failed("TIOCMGET", error);
  return 0;
}

std::uint8_t tty_read_port(std::uint16_t port) {
  // Installed only while the device is open; every sample comes through here.
  if (port != uart_port(kModemStatusRegister)) return 0;
  const int lines = device_calls.get_modem_lines(tty.fd);
  if (lines < 0) [[unlikely]]
    return read_failed(lines);
  return status_register(lines);
}

void tty_write_port(std::uint16_t port, std::uint8_t value) {
  if (port != uart_port(kModemControlRegister)) return;
  int lines = tty.other_outputs;
  if ((value & kControlDtr) != 0) lines |= TIOCM_DTR;
  if ((value & kControlRts) != 0) lines |= TIOCM_RTS;
  const int error = device_calls.set_modem_lines(tty.fd, lines);
  if (error != 0) [[unlikely]] device_failed("TIOCMSET", error);
}

void tty_disable_interrupts() { begin_quiet_sampling(); }

void tty_enable_interrupts() {
  const QuietSamplingRefusals refused = end_quiet_sampling();
  if (refused.priority_error != 0 && !tty.priority_reported) {
    tty.priority_reported = true;
    log_format("no real-time priority for sampling %s: %s (running as root or the CAP_SYS_NICE capability "
               "grants it)\r\n",
               tty.path, std::strerror(refused.priority_error));
  }
  if (refused.memory_error != 0 && !tty.memory_reported) {
    tty.memory_reported = true;
    log_format("memory not locked for sampling %s: %s (running as root or the CAP_IPC_LOCK capability "
               "grants it)\r\n",
               tty.path, std::strerror(refused.memory_error));
  }
}

const MachineOps kTtyOps{tty_read_port,         tty_write_port,     tty_disable_interrupts,
                         tty_enable_interrupts, device_counter_now, device_counter_frequency};
// For a capture of a device too slow to be sampled: the line reads as silent.
std::uint8_t not_read(std::uint16_t) { return 0; }
const MachineOps kTtyOpsNotRead{not_read,              tty_write_port,     tty_disable_interrupts,
                                tty_enable_interrupts, device_counter_now, device_counter_frequency};

// Status reads a second, from a short burst; 0 when the device failed.
double read_rate() {
  const std::int64_t start = device_calls.monotonic_ns();
  std::int64_t elapsed = 0;
  std::uint32_t reads = 0;
  while (reads < kRateProbeReads && elapsed < kRateProbeNs) {
    const int lines = device_calls.get_modem_lines(tty.fd);
    if (lines < 0) {
      device_failed("TIOCMGET", lines);
      return 0;
    }
    ++reads;
    elapsed = device_calls.monotonic_ns() - start;
  }
  // A clock that did not move at all: as fast as the line I/O believes.
  return elapsed > 0 ? static_cast<double>(reads) * 1e9 / static_cast<double>(elapsed) : kHighestSampleRate;
}

// Before the sampling loop: a device too slow to be sampled at all reads as
// silent for this capture, and one too slow for the carrier the settings look
// for says so. The loop itself then runs as on the registers.
bool tty_check_rate() {
  machine_ops = kTtyOps;
  const double rate = read_rate();
  if (tty.fd < 0) return sample_silence();
  const double carrier_needs = kFewestSamplesPerCarrierPeriod * settings.FillerFreqMax;
  if (rate <= kLowestSampleRate) {
    machine_ops = kTtyOpsNotRead;
    log_format("%s: its lines answer only %.0f reads a second and sampling needs more than %.0f (a USB "
               "serial adapter polls them only so often): the receiver reads as silent; a serial port "
               "on the mainboard or a card, or a LIRC device, is fast enough\r\n",
               tty.path, rate, kLowestSampleRate);
  } else if (settings.NoFill == 0 && rate < carrier_needs) {
    log_format("%s: %.0f line reads a second are too few for a carrier of up to %d Hz (FillerFreqMax), "
               "which needs %.0f; a demodulating receiver, with NoFill set, needs only the bit rate\r\n",
               tty.path, rate, static_cast<int>(settings.FillerFreqMax), carrier_needs);
  }
  return false;
}

Status tty_probe(int fd) {
  const int lines = device_calls.get_modem_lines(fd);
  return probe_answer(kTtyBackend, lines < 0 ? lines : 0);
}

void tty_start(int fd, const char* path) {
  tty = Tty{fd, path, 0, false, false};
  machine_ops = kTtyOps;
  line_device_hooks.sample_itself = tty_check_rate;
  line_device_hooks.transmit_itself = nullptr;
  const int lines = device_calls.get_modem_lines(fd);
  if (lines < 0) {
    device_failed("TIOCMGET", lines);
    return;
  }
  tty.other_outputs = lines & ~kNotOtherOutputs;
  log_format("%s: a serial port, its modem lines read and set through the tty driver\r\n", path);
}

void tty_stop() { tty = Tty{-1, "", 0, false, false}; }

}  // namespace

const DeviceBackend kTtyBackend{MODE_TTY, "a serial port", "TIOCMGET", tty_probe, tty_start, tty_stop};
