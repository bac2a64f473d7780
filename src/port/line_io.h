// The UART's modem lines: line masks, the sampling loop with its rate
// measurement, and the transmit loop.
#pragma once

#include <cstdint>

#include "model/settings.h"

struct LineMasks {
  std::uint8_t rx_mask;     // modem-status bit of the receive line
  std::uint8_t mcr_idle;    // modem-control value while nothing is sent
  std::uint8_t mcr_toggle;  // modem-control bits that flip while light is sent
};

extern LineMasks line_masks;

// The UART registers the line I/O uses, as offsets from settings.Address.
inline constexpr std::uint16_t kModemControlRegister = 4;
inline constexpr std::uint16_t kModemStatusRegister = 6;
// The modem-control bits the line I/O writes.
inline constexpr std::uint8_t kControlDtr = 1;
inline constexpr std::uint8_t kControlRts = 2;

// A sampling rate is believed only strictly between these, in samples per second.
inline constexpr double kLowestSampleRate = 200000;
inline constexpr double kHighestSampleRate = 900000;

// What a backend may add to the six machine operations; null members add nothing.
struct LineDeviceHooks {
  // First in every compute_line_masks: the backend follows the settings (opens
  // the device they name, say) before the lines are touched.
  void (*follow_settings)();
  // At the start of every sampling run, after the masks: true when the backend
  // filled the whole SampleBuffer itself at samples_per_second (a device that
  // reports durations) and the sampling loop is left out.
  bool (*sample_itself)();
  // At the start of every transmission: true when the backend sent the first
  // count samples itself and the transmit loop is left out.
  bool (*transmit_itself)(std::uint32_t count);
};

extern LineDeviceHooks line_device_hooks;

// settings.Address + offset, as a 16-bit port number.
inline std::uint16_t uart_port(std::uint16_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(settings.Address) + offset);
}

// The modem-status bit of a receive line (an RxLine); 0 for any other value.
constexpr std::uint8_t rx_line_bit(std::int32_t rx) {
  switch (rx) {
    case RX_DCD: return 0x80;
    case RX_DSR: return 0x20;
    case RX_CTS: return 0x10;
    case RX_RI: return 0x40;
    default: return 0;
  }
}

// Recomputes the masks from the settings and puts the lines into their idle state.
void compute_line_masks();

// Fills the whole SampleBuffer from the status register, sets sample_count and,
// when the measured rate is plausible, samples_per_second.
void sample_line();

// Sends the first sample_count samples through the control register, then idles the lines.
void transmit_samples();

// Forgets the cached counter frequency, as at program start (for tests).
void reset_counter_frequency_cache();
