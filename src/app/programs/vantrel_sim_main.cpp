// vantrel-sim: the main window on the simulated adapter, with the virtual
// remote window beside it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/virtual_remote.h"
#include "app/main_window_controls.h"
#include "signal/mode2.h"
#include "sim/sim_adapter.h"
#include "signal/timing.h"
#include "windowing/qt/qt_window_system.h"

namespace {

constexpr char kUsage[] =
    "usage: vantrel-sim [--remote FILE.mode2 [--carrier HZ] [--duty PERCENT]] [--seed N] [--check]\n"
    "\n"
    "The Vantrel window on a simulated adapter. The virtual remote window beside it\n"
    "picks the button that the virtual remote holds during the next capture and shows\n"
    "what the virtual LED sent last.\n"
    "\n"
    "  --remote FILE.mode2  offer a recorded press (lines \"pulse N\" and \"space N\", in\n"
    "                       microseconds) besides the built-in buttons\n"
    "  --carrier HZ         carrier of the recorded press (default 38000)\n"
    "  --duty PERCENT       duty cycle of its carrier (default 33)\n"
    "  --seed N             seed of the simulated timing jitter and noise (default 1)\n"
    "  --check              open both windows and close them at once, then exit\n"
    "  --help               this text\n";

struct Options {
  const char* remote_path = nullptr;
  double carrier_hz = 38000;
  double duty_percent = 33;
  std::uint64_t seed = 1;
  bool check = false;
};

bool parse_number(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(number >= low && number <= high)) return false;
  value = number;
  return true;
}

// Returns the exit code when the program should end before it starts, -1 otherwise.
int parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    const bool has_value = i + 1 < argc;
    double number = 0;
    if (std::strcmp(option, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(option, "--check") == 0) {
      options.check = true;
    } else if (std::strcmp(option, "--remote") == 0 && has_value) {
      options.remote_path = argv[++i];
    } else if (std::strcmp(option, "--carrier") == 0 && has_value &&
               parse_number(argv[i + 1], 1000, 1000000, number)) {
      options.carrier_hz = number;
      ++i;
    } else if (std::strcmp(option, "--duty") == 0 && has_value &&
               parse_number(argv[i + 1], 1, 99, number)) {
      options.duty_percent = number;
      ++i;
    } else if (std::strcmp(option, "--seed") == 0 && has_value &&
               parse_number(argv[i + 1], 0, 1e15, number)) {
      options.seed = static_cast<std::uint64_t>(number);
      ++i;
    } else {
      std::fprintf(stderr, "vantrel-sim: bad option or value: %s\n\n%s", option, kUsage);
      return 2;
    }
  }
  return -1;
}

// Asks the virtual remote window to look at the LED now and then, from a thread
// of its own, since the window system offers no timer.
class LedWatcher {
 public:
  LedWatcher(QtWindowSystem& system, Window& window, VirtualRemoteHandler& handler)
      : system_(system), window_(window), handler_(handler), thread_([this] { run(); }) {}

  // Stops the watcher. One that is between its looks ends by itself and is
  // waited for here; one inside a window call needs the user-interface thread
  // to carry that call out first.
  void stop() {
    {
      std::unique_lock lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
      if (!in_window_call_) wake_.wait(lock, [this] { return finished_.load(); });
    }
    system_.process_events_until([this] { return finished_.load(); }, 5000);
    if (finished_) thread_.join();
    else thread_.detach();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
      in_window_call_ = true;
      lock.unlock();
      window_.on_ui_thread([this] {
        if (!placed_ && main_window != nullptr) {
          system_.move_beside(window_, *main_window);
          placed_ = true;
        }
        handler_.tick(window_);
      });
      lock.lock();
      in_window_call_ = false;
    }
    finished_ = true;
    wake_.notify_all();
  }

  QtWindowSystem& system_;
  Window& window_;
  VirtualRemoteHandler& handler_;
  bool placed_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool in_window_call_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = parse_options(argc, argv, options); code >= 0) return code;

  static TimingSequence recorded_press;
  RecordedSignal recorded{options.remote_path, &recorded_press, options.carrier_hz,
                          options.duty_percent / 100.0};
  if (options.remote_path != nullptr) {
    Result<TimingSequence> read = load_mode2(options.remote_path);
    if (!read) {
      std::fprintf(stderr, "vantrel-sim: %s: %s\n", options.remote_path, read.message().c_str());
      return 2;
    }
    recorded_press = std::move(read).value();
  }

  install_simulated_adapter();
  const SettingsPlace settings_place = prepare_window_program();
  SimConfig config;
  config.seed = options.seed;
  sim_configure(config);

  int qt_argc = 1;  // the options above are ours, not the toolkit's
  QtWindowSystem system(qt_argc, argv);
  VirtualRemoteHandler remote_handler(config, options.remote_path != nullptr ? &recorded : nullptr);
  Window& remote_window = system.show_modeless(kVirtualRemoteTemplate, remote_handler);
  LedWatcher watcher(system, remote_window, remote_handler);
  if (options.check) system.quit_when_idle();
  const int code = run_program(system, settings_place);
  watcher.stop();
  if (options.check) {
    // Opening the main window set its remote path; the remote offers its buttons.
    const bool main_opened = std::strcmp(main_window_state.remote_path, "./file.ir") == 0;
    const bool remote_filled = remote_window.list_count(remote_control::kButtons) > 1;
    if (!main_opened || !remote_filled) {
      std::fprintf(stderr, "vantrel-sim: the windows did not open as they should\n");
      return 1;
    }
    std::puts("vantrel-sim: both windows opened and closed");
  }
  return code;
}
