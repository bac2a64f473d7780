/*
 * Polls the receive line through the UART's modem-status register into SampleBuffer, and sends the
 * buffer back by switching the modem-control lines. compute_line_masks turns the settings into the
 * shared line_masks. sample_line recomputes them on every run, but transmit_samples uses them as
 * they stand, so a settings change needs compute_line_masks before a transmission. Port access and
 * timing go through machine_ops, and a backend can take over either loop through
 * line_device_hooks.
 */
#include "port/line_io.h"

#include "model/activity_log.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/machine_ops.h"

LineMasks line_masks{0, 0, 0};
LineDeviceHooks line_device_hooks{nullptr, nullptr, nullptr};

namespace {


// Ticks per second, kept between runs; 0 means not known yet, so a counter that reports 0 is asked
// again at the next sample_line.
std::int64_t counter_frequency_cache = 0;

bool rests_asserted(std::int32_t mode) {
  return mode == LINE_PLUS_12 || mode == LINE_INVERTED_SIGNAL;
}

bool carries_signal(std::int32_t mode) {
  return mode == LINE_SIGNAL || mode == LINE_INVERTED_SIGNAL;
}

}  // namespace

void reset_counter_frequency_cache() { counter_frequency_cache = 0; }

void compute_line_masks() {
  if (line_device_hooks.follow_settings != nullptr) line_device_hooks.follow_settings();
  const std::uint8_t rx_bit = rx_line_bit(settings.RX);
  if (rx_bit != 0) line_masks.rx_mask = rx_bit;  // an unknown line keeps the mask it had
  // With DTR at LINE_PLUS_12 and RTS at LINE_SIGNAL, idle is 1 and toggle is 2, so
  // transmit_samples writes 1 for dark and 1 ^ 2 = 3 for light. LINE_INVERTED_SIGNAL sets its bit
  // in both, so that line drops for light.
  std::uint8_t idle = 0;
  std::uint8_t toggle = 0;
  if (rests_asserted(settings.DTR)) idle |= kControlDtr;
  if (rests_asserted(settings.RTS)) idle |= kControlRts;
  if (carries_signal(settings.DTR)) toggle |= kControlDtr;
  if (carries_signal(settings.RTS)) toggle |= kControlRts;
  line_masks.mcr_idle = idle;
  line_masks.mcr_toggle = toggle;
  machine_ops.write_port(uart_port(kModemControlRegister), idle);
}

void sample_line() {
  if (counter_frequency_cache == 0) counter_frequency_cache = machine_ops.counter_frequency();
  compute_line_masks();
  if (line_device_hooks.sample_itself != nullptr && line_device_hooks.sample_itself()) {
    sample_count = kSampleCapacity;
    return;
  }
  const std::uint16_t status_port = uart_port(kModemStatusRegister);
  const std::uint8_t rx_mask = line_masks.rx_mask;
  const bool quiet = settings.DisableInterrupts != 0;

  const std::int64_t t0 = machine_ops.counter_now();
  if (quiet) machine_ops.disable_interrupts();
  for (std::uint32_t i = 0; i < kSampleCapacity; ++i) {
    SampleBuffer[i] = (machine_ops.read_port(status_port) & rx_mask) != 0 ? kDark : kLight;
  }
  // Read before interrupts return, so that handlers which had to wait do not lengthen the measured
  // time.
  const std::int64_t t1 = machine_ops.counter_now();
  if (quiet) machine_ops.enable_interrupts();

  // A zero or negative elapsed count would give an infinite or negative rate.
  const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(t1) - static_cast<std::uint64_t>(t0));
  // At 10,000,000 ticks per second and 20 ticks per sample this gives 500,000 samples per second,
  // which is accepted below.
  const double rate = elapsed > 0 ? static_cast<double>(counter_frequency_cache) *
                                        static_cast<double>(kSampleCapacity) / static_cast<double>(elapsed)
                                  : 0.0;
  if (rate > kLowestSampleRate && rate < kHighestSampleRate) {
    samples_per_second = static_cast<float>(rate);
  } else {
    static const char kWarning[] = "microsecond timer failure! using old value...\r\n";
    log_append(kWarning, sizeof kWarning - 1);
  }
  sample_count = kSampleCapacity;
}

void transmit_samples() {
  // Keeps the loop inside SampleBuffer whatever sample_count holds.
  const std::uint32_t count = sample_count < kSampleCapacity ? sample_count : kSampleCapacity;
  if (line_device_hooks.transmit_itself != nullptr && line_device_hooks.transmit_itself(count)) return;
  const std::uint16_t control_port = uart_port(kModemControlRegister);
  const std::uint8_t idle = line_masks.mcr_idle;
  const std::uint8_t light = static_cast<std::uint8_t>(idle ^ line_masks.mcr_toggle);
  // A sample of 0 is light; TxInverted makes every non-zero sample light instead.
  // Both values are chosen here, so that the loop is one test and one write.
  const bool inverted = settings.TxInverted != 0;
  const std::uint8_t for_zero = inverted ? idle : light;
  const std::uint8_t for_other = inverted ? light : idle;
  for (std::uint32_t i = 0; i < count; ++i)
    machine_ops.write_port(control_port, SampleBuffer[i] == 0 ? for_zero : for_other);
  // Reached with a count of 0 too, so the lines end up idle even after a final light sample.
  machine_ops.write_port(control_port, idle);
}
