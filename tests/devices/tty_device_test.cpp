// The serial port through its tty driver: its lines in the registers' bits,
// a button learned through it as through the simulated adapter, every sample
// of a playback on the control lines, and what it says when it is too slow or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "devices/line_devices.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "playback/playback.h"
#include "port/line_io.h"
#include "port/machine_ops.h"

namespace device_test {
namespace {

constexpr char kPath[] = "/dev/ttyS0";

class TtyDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    add_file(kPath, FileKind::Tty);
    settings.Mode = MODE_TTY;
    std::snprintf(settings.Device, sizeof settings.Device, "%s", kPath);
    install_line_devices();
    compute_line_masks();
    window.set_text(control::kLog, "");
  }

  std::size_t lines_containing(const std::string& log, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
};

TEST_F(TtyDeviceTest, StatusAndControlLinesAreTheRegistersBits) {
  struct Status {
    int tiocm;
    std::int32_t line;
  } statuses[] = {{TIOCM_CAR, RX_DCD}, {TIOCM_DSR, RX_DSR}, {TIOCM_CTS, RX_CTS}, {TIOCM_RNG, RX_RI}};
  for (const Status& status : statuses) {
    kernel.status_changes = {{0, status.tiocm}};
    kernel.status_cursor = 0;
    EXPECT_EQ(machine_ops.read_port(uart_port(kModemStatusRegister)), rx_line_bit(status.line)) << status.tiocm;
  }
  const std::uint64_t reads = kernel.status_reads;
  EXPECT_EQ(machine_ops.read_port(uart_port(kModemControlRegister)), 0) << "only the status register reads";
  EXPECT_EQ(kernel.status_reads, reads);

  // Every TIOCMSET keeps the driver's OUT2, which gates a PC UART's interrupt.
  const struct {
    std::uint8_t control;
    int lines;
  } controls[] = {{0, kTiocmOut2},
                  {kControlDtr, kTiocmOut2 | TIOCM_DTR},
                  {kControlRts, kTiocmOut2 | TIOCM_RTS},
                  {kControlDtr | kControlRts, kTiocmOut2 | TIOCM_DTR | TIOCM_RTS}};
  for (const auto& control : controls) {
    kernel.outputs_set.clear();
    machine_ops.write_port(uart_port(kModemControlRegister), control.control);
    ASSERT_EQ(kernel.outputs_set.size(), 1u);
    EXPECT_EQ(kernel.outputs_set[0].second, control.lines) << int{control.control};
  }
  kernel.outputs_set.clear();
  machine_ops.write_port(uart_port(kModemStatusRegister), 3);
  EXPECT_TRUE(kernel.outputs_set.empty()) << "only the control register writes";
}

TEST_F(TtyDeviceTest, AButtonLearnedThroughThePortIsTheOneTheSimulatedAdapterLearns) {
  for (const char* name : {"nec-power", "rc5-volume-up", "sony-mute"}) {
    const SampleButton& button = *find_sample_button(name);
    const Learned expected = learn_on_simulator(button);
    ASSERT_FALSE(expected.key.empty()) << name << "\n" << expected.log;

    const double start_us = static_cast<double>(kernel.now_ns()) / 1000 + kPressDelayUs;
    kernel.status_changes = status_of_held_press(button.frame, button.repeat, button.frame_period_us,
                                                 button.carrier_hz, button.duty, start_us, start_us + 2e6);
    kernel.status_cursor = 0;
    const Learned learned = capture();
    EXPECT_EQ(learned.key, expected.key) << name << "\n" << learned.log;
    EXPECT_EQ(learned.repeat_key, expected.repeat_key) << name;
    EXPECT_NEAR(learned.filler, expected.filler, expected.filler / 200) << name;
    EXPECT_NEAR(learned.data_clock, expected.data_clock, expected.data_clock / 200) << name;
    EXPECT_EQ(learned.log.rfind("sampling...done @ 7", 0), 0u) << learned.log;
  }
}

// The part of a held press read before the port failed would make a button;
// a capture the device could not finish learns none.
TEST_F(TtyDeviceTest, ACaptureDuringWhichThePortFailsLearnsNothing) {
  const SampleButton& button = *find_sample_button("nec-power");
  const double start_us = static_cast<double>(kernel.now_ns()) / 1000 + kPressDelayUs;
  kernel.status_changes = status_of_held_press(button.frame, button.repeat, button.frame_period_us,
                                               button.carrier_hz, button.duty, start_us, start_us + 2e6);
  kernel.status_cursor = 0;
  kernel.fail_status_reads_after = 900000;  // most of the capture's 1,048,576 samples: several frames
  const Learned learned = capture();
  EXPECT_EQ(learned.key, "") << learned.log;
  EXPECT_EQ(lines_containing(learned.log, "TIOCMGET: Input/output error"), 1u) << learned.log;
}

TEST_F(TtyDeviceTest, PlaybackPutsEverySampleOnTheControlLines) {
  settings.DTR = LINE_SIGNAL;
  settings.RTS = LINE_MINUS_12;
  sample_count = 0;
  synthesize_copies("1101001", 38000, 1000, 2);
  compute_line_masks();
  kernel.outputs_set.clear();
  transmit_samples();
  ASSERT_EQ(kernel.outputs_set.size(), sample_count + 1u) << "one write a sample, then the idle one";
  std::uint32_t mismatches = 0;
  for (std::uint32_t i = 0; i < sample_count; ++i)
    if (((kernel.outputs_set[i].second & TIOCM_DTR) != 0) != (SampleBuffer[i] == kLight)) ++mismatches;
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(kernel.outputs_set.back().second, kTiocmOut2);
  EXPECT_TRUE(std::none_of(kernel.outputs_set.begin(), kernel.outputs_set.end(),
                           [](const auto& set) { return (set.second & TIOCM_RTS) != 0; }));
}

TEST_F(TtyDeviceTest, ALineTooSlowForTheCarrierOrForSamplingSaysSo) {
  struct Case {
    double reads_per_second;
    std::uint8_t no_fill;
    const char* said;  // nullptr: nothing
    bool sampled;
  } cases[] = {
      {700000, 0, nullptr, true},
      {220000, 0,
       "/dev/ttyS0: 220000 line reads a second are too few for a carrier of up to 60000 Hz (FillerFreqMax), "
       "which needs 240000; a demodulating receiver, with NoFill set, needs only the bit rate\r\n",
       true},
      {220000, 1, nullptr, true},
      {1000, 1,
       "/dev/ttyS0: its lines answer only 1000 reads a second and sampling needs more than 200000 (a USB "
       "serial adapter polls them only so often): the receiver reads as silent; a serial port on the "
       "mainboard or a card, or a LIRC device, is fast enough\r\n",
       false},
  };
  for (const Case& c : cases) {
    settings.NoFill = c.no_fill;
    kernel.read_cost_ps = std::llround(1e12 / c.reads_per_second);
    kernel.status_reads = 0;
    const std::string log = capture().log;
    const std::string what = std::to_string(c.reads_per_second) + " NoFill " + std::to_string(c.no_fill);
    if (c.said == nullptr) {
      EXPECT_EQ(log.find("/dev/ttyS0"), std::string::npos) << what << "\n" << log;
    } else {
      EXPECT_EQ(lines_containing(log, c.said), 1u) << what << "\n" << log;
    }
    // The lines are read for at most 20 ms before sampling, then sampled or not at all.
    EXPECT_EQ(kernel.status_reads > kSampleCapacity, c.sampled) << what;
    EXPECT_LE(kernel.status_reads, kSampleCapacity + 4096u) << what;
  }
}

TEST_F(TtyDeviceTest, AFailingReadIsToldOnceAndTheNextCommandOpensTheDeviceAgain) {
  kernel.status_changes = {{0, TIOCM_CAR}};
  kernel.fail_status_reads_after = 10000;
  const std::string log = capture().log;
  EXPECT_EQ(lines_containing(log, "/dev/ttyS0: TIOCMGET: Input/output error; it reads as silent and nothing is "
                                  "sent until the next command\r\n"),
            1u)
      << log;
  EXPECT_EQ(kernel.status_reads, 10000u) << "nothing is asked again once it failed";
  EXPECT_EQ(kernel.calls.back(), "close /dev/ttyS0");

  kernel.fail_status_reads_after = -1;
  compute_line_masks();
  EXPECT_EQ(kernel.calls.back(), "open /dev/ttyS0");
  EXPECT_NE(machine_ops.read_port(uart_port(kModemStatusRegister)), 0);
}

}  // namespace
}  // namespace device_test
