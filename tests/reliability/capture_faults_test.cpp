// Captures that cannot learn anything: a signal drowned in noise, and the
// hardware backend without the right to touch the port. Each ends normally,
// hands the window back and changes no button.
#include <atomic>
#include <cerrno>
#include <string>

#include "capture/key_selection.h"
#include "app/button_list.h"
#include "port/hardware_ops.h"
#include "port/machine_ops.h"
#include "reliability_fixture.h"
#include "sim/sample_remotes.h"

using reliability_test::occurrences;

namespace {

class CaptureFaultTest : public reliability_test::ShippedSettingsTest {};

// A kernel that refuses the ports and real-time priority; its clock moves
// 1.5 s between readings, as a sampling run takes about that long.
std::atomic<std::uint32_t> port_accesses{0};
std::atomic<std::int64_t> clock_ns{0};
int refuse_ports(unsigned long, unsigned long, int enable) { return enable != 0 ? EPERM : 0; }
std::uint8_t counted_inb(std::uint16_t) {
  ++port_accesses;
  return 0;
}
void counted_outb(std::uint16_t, std::uint8_t) { ++port_accesses; }
int stepping_clock(std::int64_t* now_ns) {
  *now_ns = clock_ns += 1500000000;
  return 0;
}
int ordinary_scheduling(int* policy, int* priority) {
  *policy = 0;
  *priority = 0;
  return 0;
}
int refuse_scheduling(int, int) { return EPERM; }
int lowest_priority(int, int* priority) {
  *priority = 0;
  return 0;
}
int refuse_locking() { return EPERM; }
int unlock() { return 0; }

class RefusedHardwareTest : public CaptureFaultTest {
 protected:
  void SetUp() override {
    CaptureFaultTest::SetUp();
    port_accesses = 0;
    hardware_system_calls = {refuse_ports,        counted_inb,       counted_outb,    stepping_clock,
                             ordinary_scheduling, refuse_scheduling, lowest_priority, refuse_locking,
                             unlock};
    reset_hardware_ops();
    install_hardware_ops();
  }
  void TearDown() override {
    machine_ops = kNullMachineOps;
    hardware_system_calls = kLinuxSystemCalls;
    reset_hardware_ops();
    CaptureFaultTest::TearDown();
  }
};

}  // namespace

TEST_F(CaptureFaultTest, ASignalOfPureNoiseLearnsNothing) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "a button held under the noise" : "nothing held");
    HeadlessDialog& w = open_main_window();
    SimConfig config;
    config.noise = 0.5;
    config.seed = held ? 7 : 8;
    sim_configure(config);
    if (held) sim_hold(*find_sample_button("nec-power"), 20000);
    w.click(control::kRead);
    finish_capture();

    EXPECT_EQ(button_count(), 0);
    EXPECT_STREQ(key_text, "");
    EXPECT_TRUE(w.is_enabled(control::kRead));
    const std::string log = w.text(control::kLog);
    EXPECT_TRUE(log.find("No data found!") != std::string::npos ||
                log.find("sorry, no reliadble keys read") != std::string::npos)
        << log;
    EXPECT_LE(log.size(), 4095u);
    w.close(0);
  }
}

TEST_F(RefusedHardwareTest, CaptureAndPlayEndWithoutTouchingThePortAndSayWhyOnce) {
  HeadlessDialog& w = open_main_window();
  EXPECT_EQ(occurrences(w.text(control::kLog), "CAP_SYS_RAWIO"), 1u) << w.text(control::kLog);

  w.click(control::kRead);
  finish_capture();
  EXPECT_EQ(occurrences(w.text(control::kLog), "sampling..."), 1u) << w.text(control::kLog);
  EXPECT_EQ(button_count(), 0) << w.text(control::kLog);
  EXPECT_TRUE(w.is_enabled(control::kRead));

  add_buttons(1);
  w.type(control::kButtonCode, "1010101010");
  w.click(control::kSetCode);
  w.type(control::kFiller, "38000");
  w.type(control::kDataClock, "1000");
  w.click(control::kPlay);

  EXPECT_EQ(port_accesses, 0u);
  EXPECT_LE(occurrences(w.text(control::kLog), "CAP_SYS_RAWIO"), 1u) << w.text(control::kLog);
}
