// Which backend the lines go to: the settings' Mode and Device, or a device
// given for the run and recognised by what it answers; every way a device can
// be missing or wrong is one log line, and the line then reads as silent.
#include "devices/line_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/line_io.h"

namespace device_test {
namespace {

class LineDevicesTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    add_file("/dev/ttyS0", FileKind::Tty);
    add_file("/dev/ttyS1", FileKind::Tty);
    add_file("/dev/lirc0", FileKind::Lirc, "video");
    add_file("/dev/null", FileKind::Other);
    add_file("/dev/ttyS4", FileKind::Forbidden);
    add_file("/dev/lirc1", FileKind::Forbidden, "root");
    kernel.features = kAllLircFeatures;
  }

  void choose(std::int32_t mode, const char* device) {
    settings.Mode = mode;
    std::snprintf(settings.Device, sizeof settings.Device, "%s", device);
  }

  std::vector<std::string> calls_since(std::size_t& seen) {
    std::vector<std::string> fresh(kernel.calls.begin() + static_cast<long>(seen), kernel.calls.end());
    seen = kernel.calls.size();
    std::erase_if(fresh, [](const std::string& call) { return call.rfind("LIRC_SET", 0) == 0; });
    return fresh;
  }
};

constexpr char kSilent[] = "; it reads as silent and nothing is sent\r\n";

TEST_F(LineDevicesTest, ADeviceForTheRunIsTakenForWhatItAnswers) {
  struct Case {
    const char* path;
    std::string log;
    bool closed_again;  // opened, but of neither kind
  } cases[] = {
      {"/dev/ttyS0", "/dev/ttyS0: a serial port, its modem lines read and set through the tty driver\r\n", false},
      {"/dev/lirc0", "/dev/lirc0: a LIRC device that receives and sends at the learned carrier\r\n", false},
      {"/dev/null",
       std::string("/dev/null: neither a serial port nor a LIRC device (TIOCMGET: Inappropriate ioctl for "
                   "device; LIRC_GET_FEATURES: Inappropriate ioctl for device)") + kSilent,
       true},
      {"/dev/ttyS9", std::string("/dev/ttyS9: cannot open: No such file or directory") + kSilent, false},
      {"/dev/ttyS4",
       std::string("/dev/ttyS4: cannot open: Permission denied (members of the group dialout may use it)") +
           kSilent,
       false},
      {"/dev/lirc1",
       std::string("/dev/lirc1: cannot open: Permission denied (only root may use it, unless a udev rule "
                   "gives it a group)") + kSilent,
       false},
  };
  for (const Case& c : cases) {
    window.set_text(control::kLog, "");
    kernel.calls.clear();
    install_line_device(c.path);
    compute_line_masks();
    EXPECT_EQ(log(), c.log) << c.path;
    EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), std::string("close ") + c.path),
              c.closed_again ? 1 : 0)
        << c.path;
    reset_line_devices();
  }
}

// The window's start, a capture and a playback: the settings' device is asked
// for by each of these commands; a device given for the run is asked, and its
// failure told, once for the whole run, which is one command.
TEST_F(LineDevicesTest, AMissingDeviceIsAskedForOncePerCommandAndReadsAsSilent) {
  for (const bool for_the_run : {false, true}) {
    SCOPED_TRACE(for_the_run ? "given for the run" : "named by the settings");
    window.set_text(control::kLog, "");
    kernel.calls.clear();
    kernel.status_reads = 0;
    if (for_the_run) {
      install_line_device("/dev/ttyS9");
    } else {
      install_line_devices();
      choose(MODE_TTY, "/dev/ttyS9");
    }
    compute_line_masks();
    SampleBuffer[0] = 77;
    sample_line();
    sample_count = 1000;
    compute_line_masks();  // as the play command does
    transmit_samples();
    const std::size_t asked = for_the_run ? 1 : 3;
    EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), "open /dev/ttyS9"), asked);
    const std::string told = "/dev/ttyS9: cannot open: No such file or directory" + std::string(kSilent);
    std::size_t times_told = 0;
    for (std::size_t at = log().find(told); at != std::string::npos; at = log().find(told, at + 1)) ++times_told;
    EXPECT_EQ(times_told, asked) << log();
    EXPECT_EQ(log().find("timer failure"), std::string::npos) << "silence is no timing: " << log();
    EXPECT_EQ(kernel.status_reads, 0u);
    EXPECT_TRUE(std::all_of(SampleBuffer, SampleBuffer + kSampleCapacity, [](std::uint8_t s) { return s == kLight; }));
    reset_line_devices();
  }
}

TEST_F(LineDevicesTest, TheSettingsChooseTheBackendAndAnotherDeviceReplacesTheOpenOne) {
  install_line_devices();
  std::size_t seen = 0;
  struct Step {
    std::int32_t mode;
    const char* device;
    std::vector<std::string> calls;
    std::string log;  // what the step adds
  } steps[] = {
      {MODE_TTY, "/dev/ttyS0", {"open /dev/ttyS0"},
       "/dev/ttyS0: a serial port, its modem lines read and set through the tty driver\r\n"},
      {MODE_TTY, "/dev/ttyS0", {}, ""},
      {MODE_TTY, "/dev/ttyS1", {"close /dev/ttyS0", "open /dev/ttyS1"},
       "/dev/ttyS1: a serial port, its modem lines read and set through the tty driver\r\n"},
      {MODE_LIRC, "/dev/ttyS1", {"close /dev/ttyS1", "open /dev/ttyS1", "close /dev/ttyS1"},
       std::string("/dev/ttyS1: not a LIRC device (LIRC_GET_FEATURES: Inappropriate ioctl for device)") +
           kSilent},
      {MODE_LIRC, "/dev/lirc0", {"open /dev/lirc0"},
       "/dev/lirc0: a LIRC device that receives and sends at the learned carrier\r\n"},
      {MODE_COM, "/dev/lirc0", {"close /dev/lirc0"},
       "no access to I/O ports 0x3f8-0x3ff: Operation not permitted (running as root or the CAP_SYS_RAWIO "
       "capability grants it); they read as 0 and are not written\r\n"},
      {MODE_TTY, "", {}, std::string("no Device is set in [Hardware] for a serial port") + kSilent},
  };
  std::string expected_log;
  for (const Step& step : steps) {
    choose(step.mode, step.device);
    compute_line_masks();
    expected_log += step.log;
    EXPECT_EQ(calls_since(seen), step.calls) << step.mode << " " << step.device;
    EXPECT_EQ(log(), expected_log) << step.mode << " " << step.device;
  }
}

}  // namespace
}  // namespace device_test
