/*
 * Runs the line I/O against a fake kernel to check how port access, scheduling and memory locking
 * are asked for, used, given back and reported. The fixture puts the fakes into
 * hardware_system_calls and installs the backend, so compute_line_masks, sample_line and
 * transmit_samples pass through machine_ops to the fakes, which note what they were asked in the
 * FakeKernel behind the kernel pointer. A test sets error codes or settings first, drives the line
 * I/O, then compares the recorded calls and the text of the log window.
 */
#include "port/hardware_ops.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <string>
#include <vector>

#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"
#include "support/field_window.h"
#include "port/machine_ops.h"

namespace {

// A kernel that grants or refuses what the backend asks, and remembers it.
struct FakeKernel {
  // The three error fields hold errno values that the fakes hand back as their result, and 0 means
  // the request is granted.
  int port_error = 0;
  int scheduling_error = 0;
  int lock_error = 0;
  std::vector<std::string> calls;
  // Reads are counted instead of listed in calls, because one sampling makes kSampleCapacity of
  // them.
  std::uint32_t inb_calls = 0;
  std::uint32_t outb_calls = 0;
  std::uint16_t last_read_port = 0;
  std::int64_t clock_ns = 0;
  int policy = SCHED_OTHER;
  int priority = 0;
};

// The fakes are plain functions without a context argument, so they reach the current test's state
// through this pointer. It is valid only between SetUp and TearDown.
FakeKernel* kernel = nullptr;

int fake_ioperm(unsigned long first, unsigned long count, int enable) {
  kernel->calls.push_back("ioperm " + std::to_string(first) + " " + std::to_string(count) + " " +
                          std::to_string(enable));
  // Giving ports back succeeds even while port_error is set, so a test can refuse the next address
  // without also failing the release of the old one.
  return enable != 0 ? kernel->port_error : 0;
}
std::uint8_t fake_inb(std::uint16_t port) {
  ++kernel->inb_calls;
  kernel->last_read_port = port;
  // Only bit 0x80 is set, which the receive mask in these tests takes as dark. A sample that reads
  // light therefore did not come from this function.
  return 0x80;
}
void fake_outb(std::uint16_t port, std::uint8_t value) {
  ++kernel->outb_calls;
  kernel->calls.push_back("outb " + std::to_string(port) + " " + std::to_string(value));
}
int fake_monotonic(std::int64_t* now_ns) {
  // 1.5 s between readings: sampling measures 699,051 samples a second.
  kernel->clock_ns += 1500000000;
  *now_ns = kernel->clock_ns;
  return 0;
}
int fake_get_scheduling(int* policy, int* priority) {
  *policy = kernel->policy;
  *priority = kernel->priority;
  return 0;
}
int fake_set_scheduling(int policy, int priority) {
  kernel->calls.push_back("schedule " + std::to_string(policy) + " " + std::to_string(priority));
  // The attempt is recorded before the refusal, and a refused call leaves policy and priority as
  // they were.
  if (kernel->scheduling_error != 0) return kernel->scheduling_error;
  kernel->policy = policy;
  kernel->priority = priority;
  return 0;
}
int fake_max_priority(int, int* priority) {
  *priority = 99;
  return 0;
}
int fake_lock() {
  kernel->calls.push_back("lock");
  return kernel->lock_error;
}
int fake_unlock() {
  kernel->calls.push_back("unlock");
  return 0;
}

class HardwareOpsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Settings, the cached counter frequency and the backend's own state outlive a test, so all
    // three are reset here. The fakes and the kernel pointer are in place before the backend is
    // reset and installed.
    reset_settings();
    settings.Address = 0x3F8;
    settings.DTR = LINE_SIGNAL;
    reset_counter_frequency_cache();
    kernel = &kernel_;
    hardware_system_calls = HardwareSystemCalls{fake_ioperm,         fake_inb,          fake_outb,
                                                fake_monotonic,      fake_get_scheduling, fake_set_scheduling,
                                                fake_max_priority,   fake_lock,         fake_unlock};
    reset_hardware_ops();
    install_hardware_ops();
  }
  void TearDown() override {
    // The global tables go back to their defaults before kernel is cleared, so no later call can
    // reach a fake through a null pointer.
    machine_ops = kNullMachineOps;
    hardware_system_calls = kLinuxSystemCalls;
    reset_hardware_ops();
    kernel = nullptr;
  }

  std::vector<std::string> calls_named(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : kernel_.calls) {
      // rfind with position 0 matches only at the start of the call, so "lock" does not also find
      // "unlock".
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }

  static std::size_t lines(const std::string& text) {
    std::size_t count = 0;
    // Counts line ends, not text: a last piece without "\r\n" adds nothing, and an empty log gives
    // 0.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
  }

  FakeKernel kernel_;
  vantrel_test::FieldWindow log_;
};

TEST_F(HardwareOpsTest, RefusedPortsAreReportedOnceAndNeverTouched) {
  kernel_.port_error = EPERM;
  compute_line_masks();
  sample_line();
  // With access granted, this count would make transmit_samples write to the port, so the zero
  // outb count below shows that refusal stops transmission too.
  sample_count = 1000;
  transmit_samples();
  sample_line();
  EXPECT_EQ(kernel_.inb_calls, 0u);
  EXPECT_EQ(kernel_.outb_calls, 0u);
  // 1016 is 0x3F8. Four calls into the line I/O lead to a single request, because the refusal is
  // remembered for the address.
  EXPECT_EQ(calls_named("ioperm"), std::vector<std::string>{"ioperm 1016 8 1"});
  const std::string log = log_.log();
  EXPECT_EQ(lines(log), 1u) << log;
  EXPECT_NE(log.find("0x3f8-0x3ff"), std::string::npos) << log;
  EXPECT_NE(log.find("Operation not permitted"), std::string::npos) << log;
  EXPECT_NE(log.find("root"), std::string::npos) << log;
  EXPECT_NE(log.find("CAP_SYS_RAWIO"), std::string::npos) << log;
  // The refused status register reads as 0: every sample is light.
  EXPECT_EQ(SampleBuffer[0], kLight);
  EXPECT_EQ(SampleBuffer[kSampleCapacity - 1], kLight);
}

TEST_F(HardwareOpsTest, GrantedPortsAreReadAndWrittenAtTheRegisters) {
  compute_line_masks();
  sample_line();
  EXPECT_EQ(calls_named("ioperm"), std::vector<std::string>{"ioperm 1016 8 1"});
  // One idle write comes from compute_line_masks and one from sample_line, both to 0x3F8 + 4 =
  // 1020.
  EXPECT_EQ(calls_named("outb"), (std::vector<std::string>{"outb 1020 0", "outb 1020 0"}));
  EXPECT_EQ(kernel_.inb_calls, kSampleCapacity);
  EXPECT_EQ(kernel_.last_read_port, 0x3FE);
  EXPECT_EQ(SampleBuffer[0], kDark);
  EXPECT_EQ(log_.log(), "");
  // Ports outside the UART's eight are left alone.
  EXPECT_EQ(machine_ops.read_port(0x400), 0);
  // 0x3F7 lies just below the granted range 0x3F8-0x3FF and 0x400 just above it. Both counts must
  // stay where sampling left them.
  machine_ops.write_port(0x3F7, 1);
  EXPECT_EQ(kernel_.outb_calls, 2u);
  EXPECT_EQ(kernel_.inb_calls, kSampleCapacity);
}

TEST_F(HardwareOpsTest, AnAddressChangeAsksAgain) {
  compute_line_masks();
  compute_line_masks();
  settings.Address = 0x2F8;
  kernel_.port_error = EACCES;
  compute_line_masks();
  compute_line_masks();
  // 0xFFFC to 0xFFFF is four ports and the other four start again at 0, hence two requests.
  // Nothing is released first, because 0x2F8 was refused.
  settings.Address = 0xFFFC;  // the eight ports wrap past the last one
  kernel_.port_error = 0;
  compute_line_masks();
  EXPECT_EQ(calls_named("ioperm"), (std::vector<std::string>{"ioperm 1016 8 1", "ioperm 1016 8 0", "ioperm 760 8 1",
                                                             "ioperm 65532 4 1", "ioperm 0 4 1"}));
  // The refused address gets no write. At 0xFFFC the control register is 0xFFFC + 4, which wraps
  // to port 0.
  EXPECT_EQ(calls_named("outb"), (std::vector<std::string>{"outb 1020 0", "outb 1020 0", "outb 0 0"}));
  const std::string log = log_.log();
  EXPECT_EQ(lines(log), 1u) << log;
  EXPECT_NE(log.find("0x2f8-0x2ff"), std::string::npos) << log;
  EXPECT_NE(log.find("Permission denied"), std::string::npos) << log;
}

TEST_F(HardwareOpsTest, WithoutPortIoTheLogSaysSo) {
  kernel_.port_error = ENOSYS;
  compute_line_masks();
  compute_line_masks();
  const std::string log = log_.log();
  EXPECT_EQ(lines(log), 1u) << log;
  EXPECT_NE(log.find("port I/O is not available"), std::string::npos) << log;
  EXPECT_EQ(kernel_.outb_calls, 0u);
}

TEST_F(HardwareOpsTest, SamplingRunsAtTheHighestPriorityWithLockedMemoryAndRestoresBoth) {
  settings.DisableInterrupts = 1;
  kernel_.policy = SCHED_OTHER;
  kernel_.priority = 0;
  sample_line();
  // The second call puts back the policy and priority read before sampling, not fixed defaults.
  EXPECT_EQ(calls_named("schedule"), (std::vector<std::string>{"schedule " + std::to_string(SCHED_FIFO) + " 99",
                                                               "schedule " + std::to_string(SCHED_OTHER) + " 0"}));
  EXPECT_EQ(calls_named("lock").size(), 1u);
  EXPECT_EQ(calls_named("unlock").size(), 1u);
  EXPECT_EQ(log_.log(), "");
  // 1,048,576 samples in 1.5 s is 699,050.67 a second, hence the tolerance of 1.
  EXPECT_NEAR(samples_per_second, 699051, 1);
}

TEST_F(HardwareOpsTest, RefusedPriorityAndLockingAreReportedOncePerAddressAfterTheLoop) {
  settings.DisableInterrupts = 1;
  kernel_.scheduling_error = EPERM;
  kernel_.lock_error = ENOMEM;
  sample_line();
  sample_line();
  EXPECT_EQ(calls_named("unlock").size(), 0u);  // nothing was locked
  EXPECT_EQ(calls_named("schedule").size(), 2u);  // one attempt each, nothing to restore
  std::string log = log_.log();
  // One line for the priority and one for the locking. The second sampling tries the priority
  // again but adds no line.
  EXPECT_EQ(lines(log), 2u) << log;
  EXPECT_NE(log.find("real-time priority"), std::string::npos) << log;
  EXPECT_NE(log.find("CAP_SYS_NICE"), std::string::npos) << log;
  EXPECT_NE(log.find("memory"), std::string::npos) << log;
  EXPECT_NE(log.find("CAP_IPC_LOCK"), std::string::npos) << log;
  EXPECT_NE(log.find("0x3f8-0x3ff"), std::string::npos) << log;
  settings.Address = 0x2F8;
  sample_line();
  log = log_.log();
  EXPECT_NE(log.find("0x2f8-0x2ff"), std::string::npos) << log;
  // The log still holds the first two lines. The new address brings its own pair, which makes
  // four.
  EXPECT_EQ(lines(log), 4u) << log;
}

}  // namespace
