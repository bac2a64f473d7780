// Reading an air conditioner's press against the whole table: the first row
// (Daikin), the last (Kelvinator), the longest (Hitachi, 424 bits), and a
// press that no row takes, which tries every row's layouts (the dearest
// case). Each is timed against a plain pass that sums the same press's
// durations, and stated as microseconds per press.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ac/ac_engine.h"
#include "bench_support.h"
#include "signal/signal.h"

namespace {

struct Press {
  const char* label;
  Signal signal;
};

Press presses[4] = {{"Daikin", {}}, {"Kelvinator", {}}, {"Hitachi", {}}, {"no row", {}}};

void make(Press& press, const char* row, const ac::Settings& settings) {
  auto state = ac::make_state(*ac::find_row(row), settings);
  if (!state || !ac::render(*state, press.signal).ok()) std::fprintf(stderr, "bench_ac: cannot make %s\n", row);
}

void make_presses() {
  const ac::Settings cool{{"mode", "cool"}, {"temp", "24"}, {"fan", "auto"}};
  make(presses[0], "Daikin", cool);
  make(presses[1], "Kelvinator", cool);
  make(presses[2], "Hitachi", cool);
  // Daikin's press with one bit's space halfway between its short and long one.
  presses[3].signal = presses[0].signal;
  presses[3].signal.intro.durations_us[presses[3].signal.intro.count() / 2 | 1] = 850;
}

void BM_read_press_against_pass(benchmark::State& state) {
  const Signal& signal = presses[state.range(0)].signal;
  bench::time_against(
      state, bench::nothing_to_prepare,
      [&] {
        auto reading = ac::read_press(signal);
        benchmark::DoNotOptimize(reading.ok());
      },
      [&] {
        std::uint64_t total = 0;
        for (std::uint32_t d : timing_entries(signal.intro)) total += d;
        benchmark::DoNotOptimize(total);
      });
}

BENCHMARK(BM_read_press_against_pass)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  make_presses();
  if (!bench::run_benchmarks(argc, argv)) return 1;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "BM_read_press_against_pass/" + std::to_string(i);
    char value[64];
    std::snprintf(value, sizeof value, "%.1f us (%.0f x a plain pass)", bench::median_seconds(name) * 1e6,
                  bench::median_ratio(name));
    bench::report_value(std::string("Air-conditioner press read against the table: ") + presses[i].label, value);
  }
  return 0;
}
