// The service's web door, in this process on the simulated adapter: the
// weight of the embedded page, GET /api/remotes over loopback with 50 remotes
// of 100 buttons, and the time from the end of a received press to its event
// on an open event stream (the receiver paced by the clock as a device delivers).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "irp/protocol_engine.h"
#include "service/http_assets.h"
#include "service/http_server.h"
#include "service/service_adapter.h"
#include "service/service_core.h"
#include "service/service_remotes.h"

namespace {

constexpr int kRemotes = 50;
constexpr int kButtonsEach = 100;

// A NEC button, as a remote file's would be served.
ServiceButton nec_button(int device, int function) {
  ServiceButton button;
  button.name = "KEY_" + std::to_string(function);
  button.signal = std::make_unique<Signal>();
  signal_clear(*button.signal);
  ProtocolParameters parameters{};
  parameters.count = 2;
  parameters.items[0] = ProtocolParameter{"D", device};
  parameters.items[1] = ProtocolParameter{"F", function};
  if (const Status encoded = encode_protocol("NEC1", parameters, *button.signal); !encoded)
    std::fprintf(stderr, "bench_http: %s\n", encoded.message().c_str());
  if (!decode_signal(*button.signal, button.decoding)) button.decoding.protocol = nullptr;
  button.code = decoding_code(button.decoding);
  return button;
}

// The service's loop, as serve runs it, on a thread of its own.
class Service {
 public:
  Service(std::vector<ServiceRemote> remotes, const std::string& input, int port,
          ServiceCore::OnPress on_press = nullptr)
      : on_press_(std::move(on_press)) {
    Result<std::unique_ptr<ServiceAdapter>> adapter = open_simulated_adapter(input, "", true);
    if (!adapter) return;
    started_us_ = static_cast<double>(service_clock_us());
    core_ = std::make_unique<ServiceCore>(std::move(remotes), std::move(*adapter),
                                          [this](const Press& press, const PressReport& report) {
                                            if (on_press_) on_press_(press, report);
                                            if (http_) http_->on_press(press, report);
                                          });
    Result<std::unique_ptr<HttpServer>> http = open_http_server(HttpOptions{"127.0.0.1", port, ""}, *core_, {"en", "bench"});
    if (!http) {
      std::fprintf(stderr, "bench_http: %s\n", http.message().c_str());
      return;
    }
    http_ = std::move(*http);
    loop_ = std::thread([this] {
      std::vector<pollfd> fds;
      while (!stop_) {
        (void)core_->step();
        fds.clear();
        http_->add_poll_fds(fds);
        int wait = core_->wakeup_ms();
        if (wait < 0 || wait > 10) wait = 10;
        poll(fds.data(), fds.size(), wait);
        http_->handle(fds);
      }
    });
  }
  ~Service() {
    stop_ = true;
    if (loop_.joinable()) loop_.join();
    if (http_) http_->shut_down();
  }
  bool ok() const { return http_ != nullptr; }
  double started_us() const { return started_us_; }

 private:
  ServiceCore::OnPress on_press_;
  std::unique_ptr<ServiceCore> core_;
  std::unique_ptr<HttpServer> http_;
  std::thread loop_;
  std::atomic<bool> stop_{false};
  double started_us_ = 0;
};

void BM_get_remotes(benchmark::State& state) {
  std::vector<ServiceRemote> remotes;
  for (int r = 0; r < kRemotes; ++r) {
    ServiceRemote remote;
    remote.name = "remote_" + std::to_string(r);
    remote.path = "/etc/vantrel/remotes/" + remote.name + ".conf";
    for (int b = 0; b < kButtonsEach; ++b) remote.buttons.push_back(nec_button(r, b));
    remotes.push_back(std::move(remote));
  }
  const int port = bench::free_loopback_port();
  Service service(std::move(remotes), "", port);
  if (!service.ok()) {
    state.SkipWithError("the web door did not start");
    return;
  }
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  std::size_t bytes = 0;
  for (auto _ : state) {
    httplib::Result result = client.Get("/api/remotes");
    if (!result || result->status != 200) {
      state.SkipWithError("GET /api/remotes failed");
      return;
    }
    bytes = result->body.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_get_remotes)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the end of each press's last mark to its event on an open stream.
std::vector<double> press_latencies_ms(const std::string& folder) {
  std::vector<ServiceRemote> remotes(1);
  remotes[0].name = "tv";
  remotes[0].path = folder + "/tv.conf";
  remotes[0].buttons.push_back(nec_button(4, 8));
  constexpr int kPresses = 20;
  constexpr std::uint32_t kBetweenUs = 250000;
  std::ostringstream stream;
  // The first press comes once the stream is open.
  stream << "space " << 1000000 << "\n";
  for (int p = 0; p < kPresses; ++p) {
    const auto entries = timing_entries(remotes[0].buttons[0].signal->intro);
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) stream << (i % 2 == 0 ? "pulse " : "space ") << entries[i] << "\n";
    stream << "space " << kBetweenUs << "\n";
  }
  std::ofstream(folder + "/latency.mode2") << stream.str();
  std::vector<double> ends_us, arrivals_us;
  std::mutex mutex;
  const int port = bench::free_loopback_port();
  Service* running = nullptr;
  Service service(std::move(remotes), folder + "/latency.mode2", port, [&](const Press& press, const PressReport&) {
    std::lock_guard<std::mutex> lock(mutex);
    ends_us.push_back(running->started_us() + static_cast<double>(press.end_us));
  });
  running = &service;
  if (!service.ok()) return {};
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10, 0);
  std::string pending;
  client.Get("/api/events", [&](const char* data, std::size_t size) {
    pending.append(data, size);
    for (std::size_t at; (at = pending.find("event: press\n")) != std::string::npos; pending.erase(0, at + 13)) {
      std::lock_guard<std::mutex> lock(mutex);
      arrivals_us.push_back(static_cast<double>(service_clock_us()));
    }
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(arrivals_us.size()) < kPresses;
  });
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<double> latencies;
  for (std::size_t i = 0; i < std::min(ends_us.size(), arrivals_us.size()); ++i)
    latencies.push_back((arrivals_us[i] - ends_us[i]) / 1000.0);
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory folder;
  std::size_t page_bytes = 0;
  for (const HttpAsset& asset : http_assets()) page_bytes += asset.size;
  char text[128];
  std::snprintf(text, sizeof text, "%.1f KB in %zu files", static_cast<double>(page_bytes) / 1000.0, http_assets().size());
  std::printf("RESULT|the web page and its assets, uncompressed|%s|<= 150 KB|%s\n", text,
              page_bytes <= 150000 ? "met" : "MISSED");
  if (!bench::run_benchmarks(argc, argv)) return 1;
  const double get_ms = bench::median_seconds("BM_get_remotes") * 1000.0;
  std::snprintf(text, sizeof text, "%.2f ms", get_ms);
  std::printf("RESULT|GET /api/remotes, 50 remotes of 100 buttons, loopback|%s|<= 5 ms|%s\n", text,
              get_ms <= 5 ? "met" : "MISSED");
  std::vector<double> latencies = press_latencies_ms(folder.path());
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) {
    bench::report_value("end of a received press to its event on an open stream", "not measured");
  } else {
    std::snprintf(text, sizeof text, "%.1f ms (median %.1f ms, %zu presses)", latencies.back(),
                  latencies[latencies.size() / 2], latencies.size());
    std::printf("RESULT|end of a received press to its event on an open stream, worst|%s|<= 50 ms|%s\n", text,
                latencies.back() <= 50 ? "met" : "MISSED");
  }
  return 0;
}
