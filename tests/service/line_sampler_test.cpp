// The receive line sampled without end through the machine operations, here
// the simulated adapter's: its virtual remote's carrier is removed chunk by
// chunk, and each press is told as it ends.
#include "service/line_sampler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irp/protocol_engine.h"
#include "model/settings.h"
#include "service/press_receiver.h"
#include "sim/sim_adapter.h"

namespace {

std::unique_ptr<Signal> encoded(const char* protocol, const char* device, const char* function) {
  ProtocolParameters given{};
  const Result<ProtocolParameter> d = parse_parameter(device);
  const Result<ProtocolParameter> f = parse_parameter(function);
  EXPECT_TRUE(d && f);
  if (d && f) given = ProtocolParameters{2, {*d, *f}};
  auto signal = std::make_unique<Signal>();
  const Status encoded = encode_protocol(protocol, given, *signal);
  EXPECT_TRUE(encoded) << encoded.message();
  return signal;
}

TEST(LineSampler, PressesOnTheModemLineAreToldAsTheyEnd) {
  std::vector<ServiceRemote> remotes(1);
  remotes[0].name = "tv";
  for (const auto& [name, function] : {std::pair{"Power", "F=8"}, std::pair{"Mute", "F=9"}}) {
    ServiceButton button;
    button.name = name;
    button.signal = encoded("NEC1", "D=4", function);
    EXPECT_TRUE(decode_signal(*button.signal, button.decoding));
    remotes[0].buttons.push_back(std::move(button));
  }
  settings.RX = RX_DCD;
  install_simulated_adapter();
  for (const bool demodulating : {false, true}) {
    SCOPED_TRACE(demodulating ? "demodulating receiver" : "raw receiver, 38 kHz carrier");
    SimConfig config;
    config.demodulating = demodulating;
    sim_configure(config);
    // Mute, then Power 300 ms later, each a single frame.
    TimingSequence stream{};
    const Signal& mute = *remotes[0].buttons[1].signal;
    const Signal& power = *remotes[0].buttons[0].signal;
    for (const Signal* press : {&mute, &power}) {
      for (std::uint32_t i = 0; i + 1 < press->intro.count(); ++i)
        timing_append(stream, timing_is_mark(i), press->intro.durations_us[i]);
      timing_append(stream, false, 300000);
    }
    sim_send(stream, 38000, 0.33, 20000, false);
    std::unique_ptr<ServiceAdapter> sampler = open_line_sampler("the simulated port");
    std::vector<std::string> lines;
    PressReceiver receiver(remotes, [&](const Press& press, const PressReport& report) {
      const std::string line = format_listen_line(press, report, remotes);
      lines.push_back(line.substr(line.find(' ') + 1));
    });
    while (sim_now_us() < 800000) {
      Result<ReceiveState> state = sampler->receive(receiver);
      ASSERT_TRUE(state.ok()) << state.message();
      receiver.idle(state->silent_us);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"NEC1 D=4 F=9 = tv Mute", "NEC1 D=4 F=8 = tv Power"}));
  }
}

TEST(LineSampler, ASendGoesOutOnTheControlLinesAtItsCarrier) {
  settings.RX = RX_DCD;
  settings.DTR = LINE_SIGNAL;
  settings.RTS = LINE_MINUS_12;
  install_simulated_adapter();
  sim_configure(SimConfig{});
  std::unique_ptr<ServiceAdapter> sampler = open_line_sampler("the simulated port");
  const std::unique_ptr<Signal> power = encoded("NEC1", "D=4", "F=8");
  Result<std::uint64_t> sent = sampler->send(*power, 2);
  ASSERT_TRUE(sent.ok()) << sent.message();
  TimingSequence led;
  ASSERT_TRUE(sim_led_timings(led));
  ProtocolDecoding decoded{};
  ASSERT_TRUE(decode_timings(timing_entries(led), sim_led_carrier_hz(), decoded));
  char text[64];
  format_decoding(decoded, text, sizeof text);
  EXPECT_STREQ(text, "NEC1 D=4 F=8");
  EXPECT_NEAR(sim_led_carrier_hz(), power->carrier_hz, power->carrier_hz / 50);
  EXPECT_EQ(timing_mark_count(timing_entries(led)), 34u + 2 * 2) << "the frame and two repeat frames";
}

}  // namespace
