// serve and listen on a LIRC device, behind a scripted kernel: mode2 words read
// as they come make presses, a send is written as pulses at its carrier.
#include <linux/lirc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/device_calls.h"
#include "devices/fake_device.h"
#include "irp/protocol_engine.h"
#include "devices/line_devices.h"
#include "model/settings.h"
#include "service/line_sampler.h"
#include "service/lirc_service_device.h"
#include "service/press_receiver.h"

namespace {

using namespace device_test;

std::unique_ptr<Signal> nec_power() {
  const ProtocolParameters given{2, {{"D", 4}, {"F", 8}}};
  auto signal = std::make_unique<Signal>();
  const Status encoded = encode_protocol("NEC1", given, *signal);
  EXPECT_TRUE(encoded) << encoded.message();
  return signal;
}

std::vector<ServiceRemote> one_button_remote() {
  std::vector<ServiceRemote> remotes(1);
  remotes[0].name = "tv";
  ServiceButton power;
  power.name = "Power";
  power.signal = nec_power();
  EXPECT_TRUE(decode_signal(*power.signal, power.decoding));
  remotes[0].buttons.push_back(std::move(power));
  return remotes;
}

TEST(LircServiceDevice, PressesAreReceivedAsTheDeviceReportsThemAndSendsWrittenAsPulses) {
  FakeKernel kernel;
  kernel.files = {{"/dev/lirc0", FileKind::Lirc}};
  kernel.features = LIRC_CAN_REC_MODE2 | LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER;
  const auto remotes = one_button_remote();
  const Signal& power = *remotes[0].buttons[0].signal;
  // Held for a frame and two repeat frames, reported in batches of 5 ms.
  kernel.deliveries = mode2_of_held_press(power.intro, power.repeat, 108000, 10000, 300000, 20000, 5000);
  FakeKernelScope scope(kernel);

  Result<std::unique_ptr<ServiceAdapter>> adapter = open_lirc_service_device("/dev/lirc0");
  ASSERT_TRUE(adapter.ok()) << adapter.message();
  std::vector<std::string> lines;
  PressReceiver receiver(remotes, [&](const Press& press, const PressReport& report) {
    std::string line = format_listen_line(press, report, remotes);
    lines.push_back(line.substr(line.find(' ') + 1));
  });
  while (kernel.now_ns() < 800000000) {
    Result<ReceiveState> state = (*adapter)->receive(receiver);
    ASSERT_TRUE(state.ok()) << state.message();
    receiver.idle(state->silent_us);
    device_calls.wait_readable((*adapter)->wait_fd(), (*adapter)->wakeup_ms());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"NEC1 D=4 F=8 = tv Power",
                                             "NEC1 D=4 F=8 = tv Power (repeat 1)",
                                             "NEC1 D=4 F=8 = tv Power (repeat 2)"}));

  Result<std::uint64_t> sent = (*adapter)->send(power, 1);
  ASSERT_TRUE(sent.ok()) << sent.message();
  ASSERT_EQ(kernel.carriers, std::vector<std::uint32_t>{static_cast<std::uint32_t>(power.carrier_hz + 0.5)});
  // The pieces, each ending on a pulse, and the spaces slept between them, are the frame and its repeat.
  std::vector<std::uint32_t> written;
  std::size_t sleeps = 0;
  for (std::size_t i = 0; i < kernel.writes.size(); ++i) {
    EXPECT_EQ(kernel.writes[i].size() % 2, 1u);
    written.insert(written.end(), kernel.writes[i].begin(), kernel.writes[i].end());
    if (i + 1 < kernel.writes.size()) written.push_back(kernel.sleeps_us.at(sleeps++));
  }
  std::vector<std::uint32_t> expected = power.intro.durations_us;
  expected.insert(expected.end(), power.repeat.durations_us.begin(), power.repeat.durations_us.end() - 1);
  EXPECT_EQ(written, expected);
}

TEST(LineSamplerOnASerialPort, TheModemLineReadThroughTheTtyDriverGivesThePresses) {
  FakeKernel kernel;
  kernel.files = {{"/dev/ttyS0", FileKind::Tty}};
  const auto remotes = one_button_remote();
  const Signal& power = *remotes[0].buttons[0].signal;
  kernel.status_changes = status_of_held_press(power.intro, power.repeat, 108000, power.carrier_hz, 0.33, 20000, 250000);
  FakeKernelScope scope(kernel);
  settings.RX = RX_DCD;
  install_line_device("/dev/ttyS0");
  std::unique_ptr<ServiceAdapter> sampler = open_line_sampler("/dev/ttyS0");
  std::vector<std::string> lines;
  PressReceiver receiver(remotes, [&](const Press& press, const PressReport& report) {
    std::string line = format_listen_line(press, report, remotes);
    lines.push_back(line.substr(line.find(' ') + 1));
  });
  while (kernel.now_ns() < 600000000) {
    Result<ReceiveState> state = sampler->receive(receiver);
    ASSERT_TRUE(state.ok()) << state.message();
    receiver.idle(state->silent_us);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"NEC1 D=4 F=8 = tv Power",
                                             "NEC1 D=4 F=8 = tv Power (repeat 1)",
                                             "NEC1 D=4 F=8 = tv Power (repeat 2)"}));
  reset_line_devices();
}

TEST(LircServiceDevice, ADeviceThatCannotBeUsedIsOneLineNamingIt) {
  FakeKernel kernel;
  kernel.files = {{"/dev/lirc0", FileKind::Lirc}, {"/dev/ttyS0", FileKind::Tty}};
  kernel.features = LIRC_CAN_REC_MODE2;
  FakeKernelScope scope(kernel);
  EXPECT_NE(open_lirc_service_device("/dev/nothing").message().find("/dev/nothing: cannot open"), std::string::npos);
  EXPECT_NE(open_lirc_service_device("/dev/ttyS0").message().find("/dev/ttyS0: not a LIRC device"), std::string::npos);
  Result<std::unique_ptr<ServiceAdapter>> receiver_only = open_lirc_service_device("/dev/lirc0");
  ASSERT_TRUE(receiver_only.ok());
  EXPECT_EQ((*receiver_only)->send(*nec_power(), 0).message(), "/dev/lirc0: cannot send");
  EXPECT_EQ((*receiver_only)->set_transmitters(1).message(), "hardware does not support multiple transmitters");
}

}  // namespace
