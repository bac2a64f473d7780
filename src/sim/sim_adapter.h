// The simulated adapter: a virtual clock, a virtual remote in front of a
// receiver on one modem-status line, and a virtual LED on the control lines.
// Installed as the machine operations, it lets the capture and playback run
// unchanged without hardware.
#pragma once

#include <cstdint>

#include "model/settings.h"
#include "sim/sample_remotes.h"
#include "signal/timing.h"

struct SimConfig {
  double read_cost_s = 1.0 / 700000;   // virtual time of one status-register read
  double write_cost_s = 1.0 / 700000;  // virtual time of one control-register write
  double jitter = 0;                   // each cost varies by up to this fraction of it
  std::uint64_t seed = 1;              // for jitter and noise
  std::int32_t line = RX_DCD;          // the status line the receiver drives (an RxLine)
  bool asserted_by_light = false;      // the line reads set while light (else while dark)
  bool demodulating = false;           // the receiver passes the envelope, not the carrier
  double noise = 0;                    // probability that a sample reads inverted
  // A demodulating receiver's skew, as real modules have: each mark reaches the
  // line this much longer and the space after it as much shorter, and up to
  // half as much again while the receiver's gain settles at the start of a
  // press (kSimSkewSettlingUs).
  double skew_us = 0;
};

// How long after the remote starts sending the extra skew has died away.
inline constexpr double kSimSkewSettlingUs = 20000;

// Frequency of the simulated counter, ticks per second.
inline constexpr std::int64_t kSimCounterFrequency = 10000000;
// Gap after a looped sequence that ends with a mark, before it starts again.
inline constexpr std::uint32_t kSimLoopGapUs = 40000;

// machine_ops := the simulated operations. The UART sits at settings.Address.
void install_simulated_adapter();

// Applies the configuration and resets the clock to 0, silences the remote,
// clears the LED's record and restarts the random state.
void sim_configure(const SimConfig& config);

// The button is held down from start_delay_us of virtual time from now: its
// frame, then its repeat frame (or the frame again) every frame_period_us.
void sim_hold(const SampleButton& button, std::uint32_t start_delay_us);

// Plays a recorded press from start_delay_us of virtual time from now, once or
// looped (looped: again when it ends, after kSimLoopGapUs if it ends with a mark).
void sim_send(const TimingSequence& sequence, double carrier_hz, double duty,
              std::uint32_t start_delay_us, bool loop);

// The remote sends nothing from now on.
void sim_release();

// What the LED sent since the last sim_configure or sim_led_clear, as mode2
// timings with the carrier joined into marks (dark before the first and after
// the last mark left out). False when it sent nothing or more than fits.
bool sim_led_timings(TimingSequence& out);

// The carrier frequency measured from the LED's pulses inside marks; 0 when
// the LED sent no carrier.
double sim_led_carrier_hz();

void sim_led_clear();

// The virtual clock, in microseconds since the last sim_configure.
double sim_now_us();
