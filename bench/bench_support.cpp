/*
 * Runs the registered benchmarks through a console reporter that also keeps their medians, and
 * prints results as RESULT lines. The medians live in two maps that run_benchmarks fills, so
 * median_seconds and median_ratio give NaN until it has run, and report_ratio turns NaN into "not
 * measured". The rest prepares the surroundings of a measurement: a scratch folder, settings, the
 * main window, child processes and a port. ScratchDirectory and MainWindowScope change state of
 * the whole process and put it back when they end, so nested ones must end in reverse order.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include "app/main_window_controls.h"
#include "model/settings.h"
#include "storage/settings_file.h"

extern char** environ;

namespace bench {

namespace {

// Both maps are keyed by name_of, so callers look up the name as registered, without option
// suffixes.
std::map<std::string, double> medians;
std::map<std::string, double> ratio_medians;

// The console report as usual, with each benchmark's median remembered (its
// only run's time when there are no repetitions).
// The name as registered with its arguments, without what the options add
// ("/iterations:4", "/manual_time" and the like).
std::string name_of(const benchmark::BenchmarkReporter::Run& run) {
  // For example, the full name "BM_irsend/list/iterations:1/repeats:5/manual_time" becomes
  // "BM_irsend/list".
  const benchmark::BenchmarkName& name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The adjusted time is in the benchmark's own unit, so 250 in milliseconds is divided by
      // 1,000 to give 0.25 s.
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool only_run = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      // With repetitions, the single runs and the other aggregates, such as the mean, are passed
      // over. Without them the library makes no median, so the only run stands in for it.
      if (!median && !only_run) continue;
      medians[name_of(run)] = seconds;
      // In the median aggregate each counter has its own median, so this is the median of the
      // repetitions' ratios, not a quotient of two median times.
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) ratio_medians[name_of(run)] = ratio->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool has_flag(int argc, char** argv, const char* flag) {
  // Compares only the start of each argument, so that "--benchmark_repetitions" also finds
  // "--benchmark_repetitions=3".
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

std::string number_text(double value) {
  char text[32];
  // Small values get more digits: 0.0456 gives "0.046", 0.85 gives "0.85" and 12.34 gives "12.3".
  // NaN fails both comparisons and takes the last format.
  std::snprintf(text, sizeof text, value < 0.1 ? "%.3f" : value < 10 ? "%.2f" : "%.1f", value);
  return text;
}

}  // namespace

bool run_benchmarks(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=9";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char min_time[] = "--benchmark_min_time=0.05";
  // Defaults are added only where the command line is silent. Someone who sets the repetitions
  // also sees each of them, since the aggregates-only default comes only with the default of nine.
  if (!has_flag(argc, argv, "--benchmark_repetitions")) {
    arguments.push_back(repetitions);
    if (!has_flag(argc, argv, "--benchmark_report_aggregates_only")) arguments.push_back(aggregates);
  }
  if (!has_flag(argc, argv, "--benchmark_min_time")) arguments.push_back(min_time);
  // Counted before the closing null pointer is added, which argv needs but argc leaves out.
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  // Initialize takes the flags it knows out of the list, so whatever is left besides the program
  // name was not understood.
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return false;
  MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

double median_seconds(const std::string& name) {
  const auto found = medians.find(name);
  return found == medians.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

double median_ratio(const std::string& name) {
  const auto found = ratio_medians.find(name);
  return found == ratio_medians.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

void report_ratio(const std::string& what, double ratio, double target) {
  // NaN is tested first, because it compares false with any target and would otherwise read as
  // MISSED. A ratio equal to the target is met.
  const char* verdict = std::isnan(ratio) ? "not measured" : ratio <= target ? "met" : "MISSED";
  std::printf("RESULT|%s|%s|<= %s|%s\n", what.c_str(), number_text(ratio).c_str(),
              number_text(target).c_str(), verdict);
}

void report_value(const std::string& what, const std::string& value) {
  std::printf("RESULT|%s|%s|-|-\n", what.c_str(), value.c_str());
}

void report_count(const std::string& what, std::uint64_t count, bool counted) {
  if (!counted) {
    std::printf("RESULT|%s|not counted (no allocation hook in this build)|0|-\n", what.c_str());
    return;
  }
  std::printf("RESULT|%s|%llu|0|%s\n", what.c_str(), static_cast<unsigned long long>(count),
              count == 0 ? "met" : "MISSED");
}

ScratchDirectory::ScratchDirectory() {
  char current[4096];
  if (getcwd(current, sizeof current) != nullptr) previous_ = current;
  char pattern[] = "/tmp/vantrel-bench-XXXXXX";
  // mkdtemp writes the chosen name into pattern, which is why it is an array. Going on without the
  // folder would leave the dump files in the caller's directory, so the program ends here.
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
    std::perror("vantrel bench: scratch folder");
    std::exit(1);
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Leaves the folder before removing it. previous_ is empty if getcwd failed, and then the
  // directory is not changed back.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("vantrel bench: back from scratch");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::block_dump(const char* name) {
  std::error_code ignored;
  // A dump file already there has to go first, since create_directory does not replace a file.
  std::filesystem::remove(path_ + "/" + name, ignored);
  std::filesystem::create_directory(path_ + "/" + name, ignored);
}

void ScratchDirectory::unblock_dump(const char* name) {
  std::error_code ignored;
  std::filesystem::remove(path_ + "/" + name, ignored);
}

// previous_ takes the old main_window before the body registers the new one; the destructor relies
// on that order.
MainWindowScope::MainWindowScope(Window* window) : previous_(main_window) { register_main_window(window); }

MainWindowScope::~MainWindowScope() { register_main_window(previous_); }

void load_shipped_settings(const ScratchDirectory& scratch) {
  std::error_code ignored;
  std::filesystem::copy_file(VANTREL_SOURCE_DIR "/config/vantrel.ini", scratch.path() + "/vantrel.ini",
                             std::filesystem::copy_options::overwrite_existing, ignored);
  // The reset keeps values set earlier in the process from lingering, and the directory is set
  // before loading so that the copy is read.
  reset_settings();
  set_settings_directory(scratch.path().c_str());
  load_settings();
}

pid_t spawn_quiet(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which outlive the call. The first must be a path,
  // as posix_spawn does not search PATH.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  // posix_spawn returns its error instead of setting errno, and child may hold anything after a
  // failure, so it is set to -1 again. The caller has to wait for a started child.
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0, which lets the system choose a free one; getsockname then tells which.
  // Closing the socket gives the port up, so it is not reserved for the caller.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace bench
