#include "adapter_setup.h"

#include <filesystem>

#include "model/settings.h"
#include "devices/line_devices.h"
#include "signal/mode2.h"
#include "sim/sample_remotes.h"
#include "sim/sim_adapter.h"
#include "signal/timing.h"
#include "window_session.h"

namespace {

TimingSequence recorded_press;  // --sim-input
TimingSequence led_record;      // --sim-output

// Made absolute before the window's file dialogs move the process elsewhere.
std::string led_output_path;

}  // namespace

bool prepare_adapter(const CliOptions& options) {
  // Only learn and play touch the adapter: for the others the port stays as it is.
  if (options.command != Command::Learn && options.command != Command::Play) return true;
  const SimOptions& sim = options.sim;
  if (!sim.enabled) {
    // Made absolute before the window's file dialogs move the process elsewhere.
    if (options.device_path.empty())
      install_line_devices();
    else
      install_line_device(std::filesystem::absolute(options.device_path).c_str());
    return true;
  }
  if (!sim.input_path.empty()) {
    Result<TimingSequence> read = load_mode2(sim.input_path);
    if (!read) {
      std::fprintf(stderr, "vantrel-cli: %s\n", printable(read.message()).c_str());
      return false;
    }
    recorded_press = std::move(read).value();
  }
  if (!sim.output_path.empty()) led_output_path = std::filesystem::absolute(sim.output_path).string();
  install_simulated_adapter();
  return true;
}

void configure_simulation(const SimOptions& sim) {
  SimConfig config;
  config.read_cost_s = 1 / sim.samples_per_second;
  config.write_cost_s = 1 / sim.samples_per_second;
  config.jitter = sim.jitter_percent / 100;
  config.seed = sim.seed;
  config.line = sim.line.value_or(settings.RX);
  config.asserted_by_light = sim.asserted_by_light;
  config.demodulating = sim.demodulating.value_or(settings.NoFill != 0);
  config.noise = sim.noise_rate;
  config.skew_us = sim.skew_us;
  sim_configure(config);
}

void start_virtual_remote(const SimOptions& sim) {
  const std::uint32_t delay_us = sim.delay_ms * 1000;
  if (!sim.input_path.empty()) {
    sim_send(recorded_press, sim.carrier_hz.value_or(kDefaultSimCarrierHz),
             sim.duty_percent.value_or(kDefaultSimDutyPercent) / 100, delay_us, sim.loop);
  } else if (const SampleButton* sample = find_sample_button(sim.sample_name.c_str())) {
    static SampleButton held;
    held = *sample;
    held.carrier_hz = sim.carrier_hz.value_or(sample->carrier_hz);
    if (sim.duty_percent) held.duty = *sim.duty_percent / 100;
    sim_hold(held, delay_us);
  }
}

bool write_led_output(const SimOptions& sim) {
  if (sim.output_path.empty()) return true;
  if (!sim_led_timings(led_record)) {
    report_error(sim.output_path, "not written: the virtual LED sent nothing, or more than " +
                                      std::to_string(kMaxTimings) + " marks and spaces");
    return false;
  }
  if (const Status saved = save_mode2(led_output_path, led_record); !saved) {
    std::fprintf(stderr, "vantrel-cli: %s\n", printable(saved.message()).c_str());
    return false;
  }
  return true;
}
