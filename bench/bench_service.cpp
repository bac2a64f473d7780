// The service against lircd, both whole processes on the same lircd.conf:
// vantrel-cli serve on the simulated adapter and lircd with its file driver,
// each asked by LIRC's own irsend, 1,000 LIST and 1,000 SEND_ONCE at a time,
// the two taking turns; and the time from the end of a received press to its
// line on the socket, on the simulated adapter paced in real time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "service/press_receiver.h"
#include "service/service_adapter.h"
#include "service/service_core.h"
#include "service/service_remotes.h"

namespace {

// One benchmark iteration starts this many irsend processes for each of the two daemons, so
// starting irsend is part of both times.
constexpr int kCommandsPerRun = 1000;
// A remote whose button lasts a few milliseconds, so that a thousand sends measure the doors, not the LED.
constexpr const char* kFastConf = R"(begin remote
  name  fast
  flags RAW_CODES
  eps   30
  aeps  100
  gap   3000
  begin raw_codes
    name A
      500 500 500
  end raw_codes
end remote
)";

// Waits for the program to end. The child > 0 test must come first: spawn_quiet gives -1 on
// failure, and waitpid(-1) would wait for any child, including the daemons. A program ended by a
// signal counts as failed, as does a nonzero exit status.
bool run(const std::vector<std::string>& arguments) {
  const pid_t child = bench::spawn_quiet(arguments);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Polls until the path exists, for at most about 5 s (500 tries, 10 ms apart). It shows that the
// socket file is there, not that anything answers on it. The folder is fresh in each run, so no
// file of an earlier run can be mistaken for it.
bool wait_for(const std::string& path) {
  struct stat info{};
  for (int i = 0; i < 500; ++i) {
    if (stat(path.c_str(), &info) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct Daemons {
  std::string ours, theirs;
  pid_t serve = -1, lircd = -1;
  bool ok = false;
};
// Global because BENCHMARK_CAPTURE registers BM_irsend before main runs, when the socket paths are
// not yet known.
Daemons daemons;

void start_daemons(const std::string& folder) {
  std::ofstream(folder + "/fast.conf") << kFastConf;
  daemons.ours = folder + "/vantrel.socket";
  daemons.theirs = folder + "/lircd.socket";
  daemons.serve = bench::spawn_quiet({VANTREL_CLI_PROGRAM, "--simulate", "--sim-output", folder + "/vantrel-led.mode2", "serve",
                         "--socket", daemons.ours, folder + "/fast.conf"});
  daemons.lircd = bench::spawn_quiet({"/usr/sbin/lircd", "--nodaemon", "--driver=file", "--device=" + folder + "/lircd-led.mode2",
                         "--output=" + daemons.theirs, "--pidfile=" + folder + "/lircd.pid",
                         "--logfile=" + folder + "/lircd.log", folder + "/fast.conf"});
  // Both are started before either is waited for. If one could not be spawned, the test stops
  // there without waiting, and stop_daemons still ends the other.
  daemons.ok = daemons.serve > 0 && daemons.lircd > 0 && wait_for(daemons.ours) && wait_for(daemons.theirs);
}

void stop_daemons() {
  // A pid of -1 must be passed over, since kill(-1, SIGTERM) would signal every process this user
  // may signal. Waiting after the signal means that both daemons have gone before the scratch
  // folder is removed.
  for (pid_t pid : {daemons.serve, daemons.lircd})
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
}

void irsend_many(const std::string& socket, const std::vector<std::string>& command, bool& ok) {
  std::vector<std::string> arguments{"/usr/bin/irsend", "-d", socket};
  arguments.insert(arguments.end(), command.begin(), command.end());
  // run stands before ok so that a failure does not cut the loop short: with the operands swapped,
  // the remaining commands would be skipped and the time would cover fewer than 1,000.
  for (int i = 0; i < kCommandsPerRun; ++i) ok = run(arguments) && ok;
}

void BM_irsend(benchmark::State& state, std::vector<std::string> command) {
  // Skipped runs leave no median, so the ratio comes back as NaN and main's result line reads "not
  // measured".
  if (!daemons.ok) {
    state.SkipWithError("serve or lircd did not start");
    return;
  }
  bool ok = true;
  bench::time_against(
      state, bench::nothing_to_prepare, [&] { irsend_many(daemons.ours, command, ok); },
      [&] { irsend_many(daemons.theirs, command, ok); });
  // Marks the run as an error, which MedianKeeper leaves out, so that commands that failed quickly
  // do not pass for fast ones.
  if (!ok) state.SkipWithError("an irsend failed");
}
// Each repetition is one iteration: 1,000 commands to serve, then 1,000 to lircd, giving one
// ratio. The reported figure is the median of five such ratios. Manual time makes the printed time
// that of serve alone.
BENCHMARK_CAPTURE(BM_irsend, list, std::vector<std::string>{"LIST", "", ""})
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_irsend, send_once, std::vector<std::string>{"SEND_ONCE", "fast", "A"})
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// From the end of each press's last mark to its line on the far end of a socket,
// the receiver paced by the clock as a device delivers.
std::vector<double> press_latencies_ms(const std::string& folder) {
  const std::string conf = folder + "/nec.conf";
  std::ifstream source(std::string(VANTREL_SOURCE_DIR) + "/tests/data/formats/nec.conf");
  std::ofstream(conf) << source.rdbuf();
  Result<ServiceRemote> remote = load_service_remote(conf);
  if (!remote) return {};
  std::vector<ServiceRemote> remotes;
  remotes.push_back(std::move(*remote));
  // The reference points into remotes, which must not grow or change from here on.
  const ServiceButton& power = remotes[0].buttons[0];
  constexpr int kPresses = 20;
  constexpr std::uint32_t kBetweenUs = 250000;
  std::ostringstream stream;
  stream << "space " << kBetweenUs << "\n";
  for (int p = 0; p < kPresses; ++p) {
    const auto entries = timing_entries(power.signal->intro);
    // Even entries are marks and odd ones spaces. The last entry of the intro is left out, and the
    // 250,000 us space written after the loop takes its place. With 20 presses and the leading
    // space, the silences alone last 21 * 0.25 = 5.25 s.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) stream << (i % 2 == 0 ? "pulse " : "space ") << entries[i] << "\n";
    stream << "space " << kBetweenUs << "\n";
  }
  std::ofstream(folder + "/latency.mode2") << stream.str();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return {};
  std::vector<double> arrivals_us;
  // The reader runs before the adapter is opened, so that it is already waiting when the first
  // line is written. It stamps lines with service_clock_us, the clock that started_us is also
  // taken from.
  std::thread reader([&] {
    char buffer[256];
    std::string pending;
    while (static_cast<int>(arrivals_us.size()) < kPresses) {
      const ssize_t got = read(pair[1], buffer, sizeof buffer);
      if (got <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(got));
      // A read may bring part of a line or several lines, so the bytes collect in pending, and
      // each newline found gives one arrival.
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        arrivals_us.push_back(static_cast<double>(service_clock_us()));
    }
  });
  std::vector<double> ends_us;
  const double started_us = static_cast<double>(service_clock_us());
  Result<std::unique_ptr<ServiceAdapter>> adapter = open_simulated_adapter(folder + "/latency.mode2", "", true);
  if (!adapter) return {};
  PressReceiver receiver(remotes, [&](const Press& press, const PressReport&) {
    // Adding started_us puts the end of the press on the reader's clock. The end is stored before
    // the line is written, and the socket keeps the order, so entry i of both lists belongs to the
    // same press.
    ends_us.push_back(started_us + static_cast<double>(press.end_us));
    const std::string line = "0000000000000000 00 KEY_POWER tv_nec\n";
    (void)!write(pair[0], line.data(), line.size());
  });
  // The sleep between rounds is part of what is measured: a press that ends during it is not seen
  // before the next receive.
  for (;;) {
    Result<ReceiveState> state = (*adapter)->receive(receiver);
    if (!state || state->ended) break;
    receiver.idle(state->silent_us);
    std::this_thread::sleep_for(std::chrono::milliseconds((*adapter)->wakeup_ms()));
  }
  // Once the reader has been joined, arrivals_us can be read here without a lock, and its end of
  // the pair can be closed.
  reader.join();
  close(pair[0]);
  close(pair[1]);
  std::vector<double> latencies;
  // Only presses with both times are counted. An end at 1,250,000 us and an arrival at 1,262,500
  // us give 12.5 ms.
  for (std::size_t i = 0; i < std::min(ends_us.size(), arrivals_us.size()); ++i)
    latencies.push_back((arrivals_us[i] - ends_us[i]) / 1000.0);
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  start_daemons(folder.path());
  const bool ran = bench::run_benchmarks(argc, argv);
  // The daemons are stopped before the latency is measured, so that they do not compete with it
  // for the processor, and before the early return, so that they do not outlive the program.
  stop_daemons();
  if (!ran) return 1;
  bench::report_ratio("serve / lircd (file driver): 1,000 irsend LIST, whole processes",
                      bench::median_ratio("BM_irsend/list"), 1.0);
  // The 1.5 ms are the three 500 us durations of button A in kFastConf.
  bench::report_ratio("serve / lircd (file driver): 1,000 irsend SEND_ONCE of a 1.5 ms button, whole processes",
                      bench::median_ratio("BM_irsend/send_once"), 1.0);
  std::vector<double> latencies = press_latencies_ms(folder.path());
  // Sorting puts the worst latency last and the median in the middle; for 20 presses that is index
  // 10, the eleventh smallest.
  std::sort(latencies.begin(), latencies.end());
  char text[96];
  if (latencies.empty()) {
    bench::report_value("end of a received press to its line on the socket", "not measured");
  } else {
    std::snprintf(text, sizeof text, "%.1f ms (median %.1f ms, %zu presses)", latencies.back(),
                  latencies[latencies.size() / 2], latencies.size());
    // Printed directly because report_ratio has no place for a unit or for the median beside the
    // worst. The worst press decides the verdict, and a missed target does not change the exit
    // status.
    std::printf("RESULT|end of a received press to its line on the socket, worst|%s|<= 50 ms|%s\n", text,
                latencies.back() <= 50 ? "met" : "MISSED");
  }
  return 0;
}
