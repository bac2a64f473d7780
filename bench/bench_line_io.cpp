// The sampling loop and the transmit loop over a port backend that reads from
// and writes to memory, against bare loops in this binary doing the same port
// calls through the same function pointers and the same stores; and the
// serial-port backend over a device that answers from memory, against the
// port backend over the null machine.
#include <benchmark/benchmark.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "devices/device_calls.h"
#include "devices/line_devices.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/hardware_ops.h"
#include "port/line_io.h"
#include "port/machine_ops.h"

namespace {

constexpr std::uint32_t kPatternSize = 4096;  // a power of two
constexpr std::int64_t kCounterFrequency = 1000000000;

std::uint8_t status_pattern[kPatternSize];  // what the status register reads, in turn
std::uint8_t written[kPatternSize];         // the control register's last writes
std::uint32_t next_read = 0;
std::uint32_t next_write = 0;
std::int64_t counter_readings = 0;

std::uint8_t memory_read_port(std::uint16_t) { return status_pattern[next_read++ & (kPatternSize - 1)]; }
void memory_write_port(std::uint16_t, std::uint8_t value) { written[next_write++ & (kPatternSize - 1)] = value; }
void no_interrupts() {}
// Each reading moves the counter on by one run at 700,000 samples per second,
// so that every measured rate is accepted, as on a working machine.
std::int64_t memory_counter_now() {
  return ++counter_readings * (kCounterFrequency * kSampleCapacity / 700000);
}
std::int64_t memory_counter_frequency() { return kCounterFrequency; }

const MachineOps kMemoryMachine{memory_read_port,  memory_write_port,   no_interrupts,
                                no_interrupts,     memory_counter_now, memory_counter_frequency};

// Carrier-like bursts on DCD: 9 reads set, 9 clear, in runs of bursts and silence.
void fill_status_pattern() {
  for (std::uint32_t i = 0; i < kPatternSize; ++i) {
    const bool burst = (i / 512) % 2 == 0;
    status_pattern[i] = burst && (i % 18) < 9 ? 0x80 : 0x00;
  }
}

__attribute__((noinline)) void bare_sampling_loop(std::uint16_t port, std::uint8_t mask) {
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i)
    SampleBuffer[i] = (machine_ops.read_port(port) & mask) != 0 ? kDark : kLight;
}

__attribute__((noinline)) void bare_transmit_loop(std::uint16_t port, std::uint8_t idle, std::uint8_t light) {
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i)
    machine_ops.write_port(port, SampleBuffer[i] == kLight ? light : idle);
}

void BM_sampling_loop(benchmark::State& state) {
  compute_line_masks();
  const std::uint16_t status_port = uart_port(kModemStatusRegister);
  const std::uint8_t rx_mask = line_masks.rx_mask;
  bench::time_against(state, bench::nothing_to_prepare, sample_line, [&] { bare_sampling_loop(status_port, rx_mask); });
  benchmark::DoNotOptimize(SampleBuffer[kSampleCapacity - 1]);
}

// Both send what the last sampling run stored: a whole buffer.
void BM_transmit_loop(benchmark::State& state) {
  sample_line();
  const std::uint16_t control_port = uart_port(kModemControlRegister);
  const std::uint8_t idle = line_masks.mcr_idle;
  const std::uint8_t light = static_cast<std::uint8_t>(idle ^ line_masks.mcr_toggle);
  bench::time_against(state, bench::nothing_to_prepare, transmit_samples,
                      [&] { bare_transmit_loop(control_port, idle, light); });
}

// A serial port whose status lines read from the same pattern, and whose
// clock moves on by one read at 700,000 a second with every read, so that
// the check before sampling and the rate measurement both accept it; and a
// kernel that grants the UART's ports, whose status register reads from the
// same pattern, for the port backend.
constexpr std::int64_t kDeviceReadNs = 1000000000 / 700000;
std::int64_t device_reads = 0;
int device_pattern[kPatternSize];  // status_pattern in TIOCM bits

int memory_device_open(const char*) { return 3; }
void memory_device_close(int) {}
int memory_device_ioctl(int, unsigned long, void*) { return 0; }
int memory_modem_lines(int) { return device_pattern[device_reads++ & (kPatternSize - 1)]; }
int memory_set_modem_lines(int, int) { return 0; }
ssize_t memory_device_read(int, void*, std::size_t) { return 0; }
ssize_t memory_device_write(int, const void*, std::size_t size) { return static_cast<ssize_t>(size); }
int memory_device_wait(int, int) { return 0; }
std::int64_t memory_device_clock() { return device_reads * kDeviceReadNs; }
void memory_device_sleep(std::uint32_t) {}
bool memory_device_group(const char*, char*, std::size_t) { return false; }

int granting_ioperm(unsigned long, unsigned long, int) { return 0; }
std::uint8_t memory_inb(std::uint16_t) { return status_pattern[device_reads++ & (kPatternSize - 1)]; }
void memory_outb(std::uint16_t, std::uint8_t) {}
int memory_monotonic(std::int64_t* now_ns) {
  *now_ns = memory_device_clock();
  return 0;
}
int same_scheduling(int* policy, int* priority) {
  *policy = 0;
  *priority = 0;
  return 0;
}
int any_scheduling(int, int) { return 0; }
int any_priority(int, int* priority) {
  *priority = 0;
  return 0;
}
int memory_locked() { return 0; }

// DCD's TIOCM bit where the register's pattern has its own.
void fill_device_pattern() {
  for (std::uint32_t i = 0; i < kPatternSize; ++i) device_pattern[i] = status_pattern[i] != 0 ? TIOCM_CAR : 0;
}

// The lines as a backend left them, to come back to between turns.
struct Backend {
  MachineOps ops;
  LineDeviceHooks hooks;
  void use() const {
    machine_ops = ops;
    line_device_hooks = hooks;
  }
};

Backend serial_port_backend() {
  device_calls = DeviceSystemCalls{memory_device_open,  memory_device_close,    memory_device_ioctl,
                                   memory_modem_lines,  memory_set_modem_lines, memory_device_read,
                                   memory_device_write, memory_device_wait,     memory_device_clock,
                                   memory_device_sleep, memory_device_group};
  install_line_device("/dev/ttyS0");
  compute_line_masks();
  const Backend backend{machine_ops, line_device_hooks};
  line_device_hooks = LineDeviceHooks{nullptr, nullptr, nullptr};
  return backend;
}

Backend port_backend() {
  hardware_system_calls = HardwareSystemCalls{granting_ioperm, memory_inb,    memory_outb,
                                              memory_monotonic, same_scheduling, any_scheduling,
                                              any_priority,    memory_locked, memory_locked};
  install_hardware_ops();
  return Backend{machine_ops, LineDeviceHooks{nullptr, nullptr, nullptr}};
}

// The serial-port backend against the UART's port backend, each over a kernel in memory.
void BM_tty_sampling(benchmark::State& state) {
  const Backend serial_port = serial_port_backend();
  const Backend port = port_backend();
  bench::time_against(state, [&] { serial_port.use(); }, sample_line, [&] { port.use(); }, sample_line);
  benchmark::DoNotOptimize(SampleBuffer[kSampleCapacity - 1]);
  reset_line_devices();
  machine_ops = kMemoryMachine;
}

// The same against the sampling loop over the null machine, where no backend works at all.
void BM_tty_sampling_against_null(benchmark::State& state) {
  const Backend serial_port = serial_port_backend();
  const Backend null_machine{kNullMachineOps, LineDeviceHooks{nullptr, nullptr, nullptr}};
  bench::time_against(state, [&] { serial_port.use(); }, sample_line, [&] { null_machine.use(); }, sample_line);
  benchmark::DoNotOptimize(SampleBuffer[kSampleCapacity - 1]);
  reset_line_devices();
  machine_ops = kMemoryMachine;
}

BENCHMARK(BM_sampling_loop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_transmit_loop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tty_sampling)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tty_sampling_against_null)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string ratio_text(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);
  fill_status_pattern();
  fill_device_pattern();
  machine_ops = kMemoryMachine;
  if (!bench::run_benchmarks(argc, argv)) return 1;
  // Both loops run the whole buffer, so the ratio of the times is that per sample.
  bench::report_ratio("sampling loop / bare loop of the same reads and stores, per sample",
                      bench::median_ratio("BM_sampling_loop"), 1.10);
  bench::report_ratio("transmit loop / bare loop of the same writes", bench::median_ratio("BM_transmit_loop"), 1.10);
  bench::report_ratio("serial-port backend over a device in memory / port backend over a kernel in memory, per sample",
                      bench::median_ratio("BM_tty_sampling"), 1.20);
  bench::report_value("  serial-port backend over a device in memory / sampling loop over the null machine",
                      ratio_text(bench::median_ratio("BM_tty_sampling_against_null")));
  return 0;
}
