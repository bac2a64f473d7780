// What the benchmark programs share: running the benchmarks while keeping the
// median of each, the result lines that scripts/bench.sh gathers into its
// table, a scratch folder for the dump files, and the shipped settings.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "windowing/window.h"

namespace bench {

// Runs the benchmarks that the command line selects, by default 9 repetitions
// of at least 0.05 s each, and remembers the median time of each. False when
// the command line was not understood.
bool run_benchmarks(int argc, char** argv);

// Median seconds per iteration of the named benchmark; NaN when it did not run.
double median_seconds(const std::string& name);
// The median over the repetitions of the named benchmark's "ratio" counter
// (see time_against); NaN when it did not run.
double median_ratio(const std::string& name);

// Seconds that fn takes once.
template <class Fn>
double seconds_of(Fn&& fn) {
  const auto begin = std::chrono::steady_clock::now();
  fn();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - begin).count();
}

// Measures work against a reference in the same iterations, so that a change
// of the machine's speed during the run touches both alike: each iteration
// runs prepare_work() then times work, and prepare_reference() then times
// reference, in an order that alternates. The benchmark's time (register it
// with UseManualTime) is that of work; its counter "ratio" is the time of work
// over that of reference, summed over the repetition's iterations.
template <class PrepareWork, class Work, class PrepareReference, class Reference>
void time_against(benchmark::State& state, PrepareWork&& prepare_work, Work&& work,
                  PrepareReference&& prepare_reference, Reference&& reference) {
  double work_seconds = 0;
  double reference_seconds = 0;
  bool work_first = true;
  for (auto _ : state) {
    double this_work = 0;
    if (!work_first) {
      prepare_reference();
      reference_seconds += seconds_of(reference);
    }
    prepare_work();
    this_work = seconds_of(work);
    if (work_first) {
      prepare_reference();
      reference_seconds += seconds_of(reference);
    }
    work_first = !work_first;
    work_seconds += this_work;
    state.SetIterationTime(this_work);
  }
  state.counters["ratio"] = reference_seconds > 0 ? work_seconds / reference_seconds : 0;
}

// The same with one preparation for both.
template <class Prepare, class Work, class Reference>
void time_against(benchmark::State& state, Prepare&& prepare, Work&& work, Reference&& reference) {
  time_against(state, prepare, work, prepare, reference);
}

inline void nothing_to_prepare() {}

// One line of the result table, "RESULT|what|value|target|verdict", with the
// verdict "met" or "MISSED" (nothing is judged when a time is missing).
void report_ratio(const std::string& what, double ratio, double target);
// A line that states a measurement without a target.
void report_value(const std::string& what, const std::string& value);
// A count that must be 0, such as allocations.
void report_count(const std::string& what, std::uint64_t count, bool counted);

// The current directory becomes a fresh folder under /tmp for as long as this
// lives; the folder and everything in it go at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  // Puts a folder where the dump file of this name would go, so that the dump
  // cannot be created and is skipped, as a failed dump is.
  void block_dump(const char* name);
  void unblock_dump(const char* name);

 private:
  std::string path_;
  std::string previous_;
};

// window is main_window while this lives (nullptr: no main window).
class MainWindowScope {
 public:
  explicit MainWindowScope(Window* window);
  ~MainWindowScope();
  MainWindowScope(const MainWindowScope&) = delete;
  MainWindowScope& operator=(const MainWindowScope&) = delete;

 private:
  Window* previous_;
};

// The settings record as config/vantrel.ini ships it, read from a copy in the
// scratch folder, which also becomes the folder that saving would write to.
void load_shipped_settings(const ScratchDirectory& scratch);

// A program started with its output discarded: its process id, or -1.
pid_t spawn_quiet(const std::vector<std::string>& arguments);

// A TCP port on 127.0.0.1 that nothing listens on just now.
int free_loopback_port();

}  // namespace bench
