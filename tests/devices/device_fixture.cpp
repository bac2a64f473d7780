#include "app/capture_worker.h"
#include "device_fixture.h"

#include <cerrno>
#include <cstdlib>

#include "capture/capture_run.h"
#include "devices/line_devices.h"
#include "model/activity_log.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/hardware_ops.h"
#include "port/line_io.h"
#include "port/machine_ops.h"
#include "sim/sim_adapter.h"

namespace device_test {

namespace {

// A kernel that refuses every I/O port, so that Mode COM in a test never reaches a real UART.
int refuse_ports(unsigned long, unsigned long, int enable) { return enable != 0 ? EPERM : 0; }
std::uint8_t no_inb(std::uint16_t) { return 0; }
void no_outb(std::uint16_t, std::uint8_t) {}
int fixed_clock(std::int64_t* now_ns) {
  *now_ns = 0;
  return 0;
}
int no_scheduling(int* policy, int* priority) {
  *policy = 0;
  *priority = 0;
  return 0;
}
int refuse_scheduling(int, int) { return EPERM; }
int no_priority(int, int* priority) {
  *priority = 0;
  return 0;
}
int refuse_memory() { return EPERM; }
int no_unlock() { return 0; }

double field_number(HeadlessDialog& window, int id) { return std::atof(window.text(id).c_str()); }

}  // namespace

void DeviceTest::SetUp() {
  reset_settings();
  clear_buttons();
  vantrel_test::load_shipped_settings();
  samples_per_second = 700000.0f;
  reset_counter_frequency_cache();
  hardware_system_calls = HardwareSystemCalls{refuse_ports,  no_inb,           no_outb,
                                              fixed_clock,   no_scheduling,    refuse_scheduling,
                                              no_priority,   refuse_memory,    no_unlock};
  reset_hardware_ops();
}

void DeviceTest::TearDown() {
  reset_line_devices();
  hardware_system_calls = kLinuxSystemCalls;
  reset_hardware_ops();
  machine_ops = kNullMachineOps;
}

void DeviceTest::add_file(const std::string& path, FileKind kind, const std::string& group) {
  kernel.files.push_back({path, kind, group});
}

Learned DeviceTest::capture() {
  clear_buttons();
  window.list_clear(control::kButtonList);
  for (int field : {control::kRepeatCode, control::kFiller, control::kDataClock}) window.set_text(field, "");
  capture_thread(window);
  // A capture that learns nothing leaves the analysis' own texts as the last one left them.
  return {button_count() == 1 ? button_table.codes[0] : "", window.text(control::kRepeatCode),
          field_number(window, control::kFiller), field_number(window, control::kDataClock), log()};
}

Learned DeviceTest::learn_on_simulator(const SampleButton& button) {
  const MachineOps device_ops = machine_ops;
  const LineDeviceHooks device_hooks = line_device_hooks;
  line_device_hooks = LineDeviceHooks{nullptr, nullptr, nullptr};
  SimConfig config;
  config.line = settings.RX;
  config.demodulating = settings.NoFill != 0;
  install_simulated_adapter();
  sim_configure(config);
  sim_hold(button, static_cast<std::uint32_t>(kPressDelayUs));
  const Learned learned = capture();
  sim_release();
  machine_ops = device_ops;
  line_device_hooks = device_hooks;
  reset_counter_frequency_cache();
  return learned;
}

}  // namespace device_test
