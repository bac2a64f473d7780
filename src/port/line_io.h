// The UART's modem lines: line masks, the sampling loop with its rate
// measurement, and the transmit loop.
#pragma once

#include <cstdint>

struct LineMasks {
  std::uint8_t rx_mask;     // modem-status bit of the receive line
  std::uint8_t mcr_idle;    // modem-control value while nothing is sent
  std::uint8_t mcr_toggle;  // modem-control bits that flip while light is sent
};

extern LineMasks line_masks;

// Recomputes the masks from the settings and puts the lines into their idle state.
void compute_line_masks();

// Fills the whole SampleBuffer from the status register, sets sample_count and,
// when the measured rate is plausible, samples_per_second.
void sample_line();

// Sends the first sample_count samples through the control register, then idles the lines.
void transmit_samples();

// Forgets the cached counter frequency, as at program start (for tests).
void reset_counter_frequency_cache();
