// The sampling loop and the transmit loop over a port backend that reads from
// and writes to memory, against bare loops in this binary doing the same port
// calls through the same function pointers and the same stores.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "model/sample_store.h"
#include "model/settings.h"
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

BENCHMARK(BM_sampling_loop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_transmit_loop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);
  fill_status_pattern();
  machine_ops = kMemoryMachine;
  if (!bench::run_benchmarks(argc, argv)) return 1;
  // Both loops run the whole buffer, so the ratio of the times is that per sample.
  bench::report_ratio("sampling loop / bare loop of the same reads and stores, per sample",
                      bench::median_ratio("BM_sampling_loop"), 1.10);
  bench::report_ratio("transmit loop / bare loop of the same writes", bench::median_ratio("BM_transmit_loop"), 1.10);
  return 0;
}
