// Built-in sample remotes: buttons of NEC, RC-5 and Sony SIRC remotes whose
// frames are generated from the protocols' timings.
#pragma once

#include <cstdint>

#include "signal/timing.h"

struct SampleButton {
  const char* name;      // such as "nec-power", "rc5-volume-up", "sony-mute"
  const char* protocol;  // "NEC", "RC-5" or "SIRC-12"
  double carrier_hz;
  double duty;                      // fraction of each carrier period with light
  TimingSequence frame;             // the first frame of a press
  TimingSequence repeat;            // sent instead of the frame while held; count 0 when none
  std::uint32_t frame_period_us;    // start of one frame to the start of the next while held
  std::uint32_t unit_us;            // the protocol's unit time (RC-5: the half bit)
  double bit_rate_hz;               // 1 / unit time: the bit clock the analysis should find
  std::uint32_t address;            // the device address and command encoded in the frame
  std::uint32_t command;
};

int sample_button_count();
// index in [0, sample_button_count()); any other index gives the first button.
const SampleButton& sample_button(int index);
// nullptr when no button has that name.
const SampleButton* find_sample_button(const char* name);
