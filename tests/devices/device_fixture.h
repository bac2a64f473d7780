// What the device tests share: the stand-in main window with the shipped
// settings, a scripted kernel behind the device backends, a UART backend
// that is refused every port (so no test can reach a real one), and learning
// a held button through whatever backend is installed.
#pragma once

#include <gtest/gtest.h>
#include <linux/lirc.h>

#include <string>

#include "fake_device.h"
#include "sim/sample_remotes.h"
#include "support/field_window.h"

namespace device_test {

// A held button as a capture learned it.
struct Learned {
  std::string key;
  std::string repeat_key;
  double filler;
  double data_clock;
  std::string log;
};

class DeviceTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void add_file(const std::string& path, FileKind kind, const std::string& group = "dialout");
  std::string log() { return fields.log(); }
  // Empties the log, the button table and the list, and captures once.
  Learned capture();
  // The button held from 20 ms on, learned through the simulated adapter with
  // a receiver on RX, demodulating when NoFill is set.
  Learned learn_on_simulator(const SampleButton& button);

  vantrel_test::FieldWindow fields;
  HeadlessDialog& window = fields.dialog();
  FakeKernel kernel;
  FakeKernelScope scope{kernel};
};

inline constexpr double kPressDelayUs = 20000;
inline constexpr std::uint32_t kAllLircFeatures =
    LIRC_CAN_REC_MODE2 | LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER | LIRC_CAN_SET_SEND_DUTY_CYCLE;

}  // namespace device_test
