// The programs as a user starts them. Start-up: vantrel-sim with its smoke-test
// option, which opens the main window and the virtual remote and closes them
// as soon as the event loop is idle, against a minimal Qt program that shows
// one empty dialog and closes it the same way, both on the offscreen platform,
// each run measured from the start of the process to its end, the two taking
// turns; and, to show where the difference lies, the same two dialogs built
// and shown by the Qt window system with no program behind them. Peak memory:
// the largest resident size of vantrel-cli learning a sample button on the
// simulated adapter, beside that of its help text.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"


namespace {

struct Run {
  bool ok;
  long peak_kilobytes;
};

// Runs the program to its end in the current directory, its output discarded.
Run run_program(const std::vector<std::string>& arguments) {
  const pid_t child = bench::spawn_quiet(arguments);
  if (child < 0) return {false, 0};
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return {false, 0};
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

const std::vector<std::string> kSimulator{VANTREL_SIM_PROGRAM, "--check"};
const std::vector<std::string> kMinimalDialog{VANTREL_MINIMAL_DIALOG_PROGRAM};
const std::vector<std::string> kTwoDialogs{VANTREL_TWO_DIALOGS_PROGRAM};
const std::vector<std::string> kLearn{VANTREL_CLI_PROGRAM, "--simulate", "--sim-sample", "nec-power", "learn", "X.ir"};
const std::vector<std::string> kHelp{VANTREL_CLI_PROGRAM, "--help"};

void BM_startup(benchmark::State& state, const std::vector<std::string>* program,
                const std::vector<std::string>* reference) {
  bool ok = true;
  bench::time_against(
      state, bench::nothing_to_prepare, [&] { ok = run_program(*program).ok && ok; },
      [&] { ok = run_program(*reference).ok && ok; });
  if (!ok) state.SkipWithError("a program did not start and end cleanly");
}

BENCHMARK_CAPTURE(BM_startup, simulator, &kSimulator, &kMinimalDialog)
    ->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_startup, two_dialogs, &kTwoDialogs, &kMinimalDialog)
    ->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_startup, simulator_over_two_dialogs, &kSimulator, &kTwoDialogs)
    ->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

std::string megabytes(long kilobytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kilobytes) / 1024.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  bench::load_shipped_settings(folder);  // the shipped vantrel.ini, where the programs read it
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
  if (!bench::run_benchmarks(argc, argv)) return 1;
  bench::report_ratio("start-up: vantrel-sim, both windows shown and closed / minimal Qt dialog",
                      bench::median_ratio("BM_startup/simulator"), 1.5);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", bench::median_ratio("BM_startup/two_dialogs"));
  bench::report_value("  its two dialogs alone, from their templates, no program behind / minimal Qt dialog", text);
  std::snprintf(text, sizeof text, "%.2f", bench::median_ratio("BM_startup/simulator_over_two_dialogs"));
  bench::report_value("  vantrel-sim / its two dialogs alone", text);
  const Run learn = run_program(kLearn);
  const Run help = run_program(kHelp);
  bench::report_value("peak memory: vantrel-cli --simulate --sim-sample nec-power learn X.ir",
                      learn.ok ? megabytes(learn.peak_kilobytes) + " (its --help: " + megabytes(help.peak_kilobytes) + ")"
                               : "did not learn");
  return 0;
}
