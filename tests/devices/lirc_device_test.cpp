// The LIRC device: a button learned from its mode2 words as through the
// simulated adapter's demodulating receiver, a capture that ends when it
// should whatever the device does, what it says it can do, and playback as
// pulses and spaces at the learned carrier.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "app/capture_worker.h"
#include "capture/analysis_report.h"
#include "device_fixture.h"
#include "devices/line_devices.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "playback/playback.h"
#include "port/line_io.h"
#include "port/machine_ops.h"
#include "signal/compare.h"
#include "sim/sim_adapter.h"
#include "app/window_codes.h"

namespace device_test {
namespace {

constexpr char kPath[] = "/dev/lirc0";
constexpr std::int64_t kCaptureNs = 1497965714;  // 1,048,576 samples at 700,000 a second

class LircDeviceTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    add_file(kPath, FileKind::Lirc, "video");
    kernel.features = kAllLircFeatures;
    settings.NoFill = 1;
    open_device();
  }

  // What opening the device said.
  std::string open_device() {
    reset_line_devices();
    window.set_text(control::kLog, "");
    install_line_device(kPath);
    compute_line_masks();
    const std::string said = log();
    window.set_text(control::kLog, "");
    return said;
  }

  // The press held from kPressDelayUs after now, as the device reports it.
  void hold(const SampleButton& button, std::uint32_t timeout_us = 20000, std::uint32_t batch_us = 4000) {
    const double start_us = static_cast<double>(kernel.now_ns()) / 1000 + kPressDelayUs;
    kernel.deliveries = mode2_of_held_press(button.frame, button.repeat, button.frame_period_us, start_us,
                                            start_us + 2e6, timeout_us, batch_us);
    kernel.next_delivery = 0;
  }

  // The device's longest space in place of the first timeout, as after a reset.
  void say_reset_at_first_timeout() {
    for (Delivery& delivery : kernel.deliveries)
      for (std::uint32_t& word : delivery.words)
        if (LIRC_IS_TIMEOUT(word)) {
          word = LIRC_SPACE(LIRC_VALUE_MASK);
          return;
        }
  }

  // What the device was told to send, as one sequence: each write, then the space waited after it.
  TimingSequence sent() {
    static TimingSequence all;
    all.clear();
    for (std::size_t i = 0; i < kernel.writes.size(); ++i) {
      for (std::size_t v = 0; v < kernel.writes[i].size(); ++v)
        timing_append(all, v % 2 == 0, kernel.writes[i][v]);
      if (i < kernel.sleeps_us.size()) timing_append(all, false, kernel.sleeps_us[i]);
    }
    return all;
  }

  void play(const char* code, const char* copies) {
    clear_buttons();
    add_button("Power", code);
    refresh_button_list(window);
    window.list_select(control::kButtonList, 0);
    window.set_text(control::kFiller, "38000");
    window.set_text(control::kDataClock, "1778");
    window.set_text(control::kPacketCount, copies);
    play_selected_button(window);
  }

  static bool dark(std::uint8_t sample) { return sample != kLight; }
};

TEST_F(LircDeviceTest, AButtonLearnedFromTheDeviceIsTheOneADemodulatingReceiverLearns) {
  for (const char* name : {"nec-power", "rc5-volume-up", "sony-mute"}) {
    const SampleButton& button = *find_sample_button(name);
    const Learned expected = learn_on_simulator(button);
    ASSERT_FALSE(expected.key.empty()) << name << "\n" << expected.log;

    hold(button);
    const Learned learned = capture();
    EXPECT_EQ(learned.key, expected.key) << name << "\n" << learned.log;
    EXPECT_EQ(learned.repeat_key, expected.repeat_key) << name;
    EXPECT_EQ(learned.filler, 40000) << name;
    EXPECT_NEAR(learned.data_clock, expected.data_clock, expected.data_clock / 200) << name;
    EXPECT_EQ(learned.log.rfind("sampling...done @ 7", 0), 0u) << learned.log;
  }
  settings.NoFill = 0;
  hold(*find_sample_button("nec-power"));
  const std::string log = capture().log;
  EXPECT_EQ(log.rfind("sampling.../dev/lirc0: a LIRC device gives the signal without its carrier, which NoFill "
                      "tells the analysis\r\ndone @ ",
                      0),
            0u)
      << log;
}

TEST_F(LircDeviceTest, ACaptureListensAsLongAsSamplingWouldWhateverTheDeviceDoes) {
  const SampleButton& nec = *find_sample_button("nec-power");
  struct Case {
    const char* name;
    bool stale_press;  // words of a press from before the capture wait in the device
    bool press;
    bool batched_late;  // everything arrives at once, long after it happened
    bool reset;         // after the first frame the device says it cannot tell how long the gap was
  } cases[] = {
      {"a device that sends nothing", false, false, false, false},
      {"words from before the capture", true, false, false, false},
      {"a press", false, true, false, false},
      {"a press delivered late in one batch", false, true, true, false},
      {"a press with a reset after its first frame", false, true, false, true},
  };
  for (const Case& c : cases) {
    kernel.deliveries.clear();
    kernel.next_delivery = 0;
    if (c.stale_press) kernel.stale_words = {LIRC_PULSE(9000), LIRC_SPACE(4500), LIRC_PULSE(560)};
    if (c.press) hold(nec, 20000, c.batched_late ? 1000000 : 4000);
    if (c.reset) say_reset_at_first_timeout();
    kernel.waits = 0;
    const std::int64_t start_ns = kernel.now_ns();
    const std::string log = capture().log;
    EXPECT_GE(kernel.now_ns() - start_ns, kCaptureNs) << c.name;
    EXPECT_LT(kernel.now_ns() - start_ns, kCaptureNs + 2000000) << c.name;
    EXPECT_TRUE(kernel.stale_words.empty()) << c.name;
    const bool learned = button_count() == 1;
    EXPECT_EQ(learned, c.press) << c.name << "\n" << log;
    if (!c.press) {
      EXPECT_LE(kernel.waits, 2u) << c.name << ": no busy waiting";
      EXPECT_EQ(log.substr(log.size() - 16), "No data found!\r\n") << c.name << "\n" << log;
      EXPECT_TRUE(std::all_of(last_capture.samples, last_capture.samples + last_capture.count, dark)) << c.name;
    }
  }
}

TEST_F(LircDeviceTest, AFailingReadIsToldOnceAndWhatCameBeforeIsKept) {
  hold(*find_sample_button("rc5-volume-up"));
  kernel.deliveries.insert(kernel.deliveries.begin() + 20, Delivery{kernel.deliveries[20].at_ns, {}, EIO});
  const std::string log = capture().log;
  const std::string said = "/dev/lirc0: read: Input/output error; it reads as silent and nothing is sent until "
                           "the next command\r\n";
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
  EXPECT_EQ(kernel.next_delivery, 21u) << "nothing is read once it failed";
  EXPECT_EQ(kernel.calls.back(), "close /dev/lirc0");
  EXPECT_FALSE(std::all_of(last_capture.samples, last_capture.samples + last_capture.count, dark));
}

TEST_F(LircDeviceTest, ADeviceSaysOnceWhatItCannotDoAndDoesTheRest) {
  struct Case {
    std::uint32_t features;
    int rec_mode_error;
    const char* said;
    bool hears;
    bool sends;
    bool sets_carrier;
  } cases[] = {
      {kAllLircFeatures, 0, "receives and sends at the learned carrier", true, true, true},
      {LIRC_CAN_REC_MODE2, 0, "receives and cannot send (playback sends nothing)", true, false, false},
      {LIRC_CAN_SEND_PULSE, 0,
       "cannot receive (a capture hears nothing) and sends at a carrier of its own, since it cannot set one",
       false, true, false},
      {kAllLircFeatures, EINVAL,
       "cannot receive (LIRC_SET_REC_MODE: Invalid argument) and sends at the learned carrier", false, true,
       true},
  };
  const SampleButton& rc5 = *find_sample_button("rc5-volume-up");
  for (const Case& c : cases) {
    kernel.features = c.features;
    kernel.rec_mode_error = c.rec_mode_error;
    EXPECT_EQ(open_device(), std::string("/dev/lirc0: a LIRC device that ") + c.said + "\r\n");

    hold(rc5);
    capture();
    EXPECT_EQ(button_count() == 1, c.hears) << c.said;
    kernel.writes.clear();
    kernel.carriers.clear();
    play("RC5:00:10", "2");
    EXPECT_EQ(!kernel.writes.empty(), c.sends) << c.said;
    EXPECT_EQ(!kernel.carriers.empty(), c.sets_carrier) << c.said;
  }
}

TEST_F(LircDeviceTest, PlaybackSendsWhatTheVirtualLedSendsAtTheLearnedCarrier) {
  const char* code = "RC5:00:10";
  install_simulated_adapter();
  sim_configure(SimConfig{});
  const LineDeviceHooks device_hooks = line_device_hooks;
  line_device_hooks = LineDeviceHooks{nullptr, nullptr, nullptr};
  play(code, "3");
  static TimingSequence led;
  ASSERT_TRUE(sim_led_timings(led));
  line_device_hooks = device_hooks;
  open_device();

  play(code, "3");
  const TimingSequence device = sent();
  const TimingDeviation deviation = compare_timings(timing_entries(led), timing_entries(device), {0.01, 3});
  EXPECT_TRUE(deviation.within) << "worst " << deviation.worst_us << " us at " << deviation.worst_index;
  EXPECT_EQ(device.count(), led.count());
  ASSERT_EQ(kernel.carriers.size(), 1u);
  EXPECT_NEAR(kernel.carriers[0], 38000, 380);
  // The synthesis lights 8 or 9 of every 18.4 samples of a 38 kHz carrier.
  ASSERT_EQ(kernel.duty_cycles.size(), 1u);
  EXPECT_NEAR(kernel.duty_cycles[0], 45, 1);
}

TEST_F(LircDeviceTest, ALongPlaybackIsWrittenInPiecesCutAtItsPauses) {
  // Twelve copies of a NEC frame with their 25 ms pauses last about 1.1 s.
  std::string nec = std::string(16, '1') + std::string(8, '0');
  for (int bit = 0; bit < 32; ++bit) nec += bit % 2 == 0 ? "10" : "1000";
  nec += "1";
  play(nec.c_str(), "12");
  ASSERT_GE(kernel.writes.size(), 3u);
  for (std::size_t i = 0; i < kernel.writes.size(); ++i) {
    const std::vector<std::uint32_t>& write = kernel.writes[i];
    EXPECT_EQ(write.size() % 2, 1u) << "write " << i << " ends on a pulse";
    EXPECT_LE(write.size(), 255u) << "write " << i;
    EXPECT_LE(std::accumulate(write.begin(), write.end(), std::uint64_t{0}), 500000u) << "write " << i;
  }
  ASSERT_EQ(kernel.sleeps_us.size(), kernel.writes.size() - 1);
  for (std::uint32_t pause : kernel.sleeps_us) EXPECT_NEAR(pause, 25000, 600) << "cut at a copy's pause";
  EXPECT_EQ(log(), "");
  const TimingSequence device = sent();
  EXPECT_EQ(timing_mark_count(timing_entries(device)), 12u * 34u);
}

}  // namespace
}  // namespace device_test
