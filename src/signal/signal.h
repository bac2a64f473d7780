// The Signal: what a remote sends for one button, in the form every other
// infrared tool exchanges (mode2, Pronto, raw Flipper signals, LIRC devices).
//
// Each sequence is a frame as timings in microseconds, mark first, ending
// with the space that separates it from what follows (a sequence of odd
// length ends on a mark and has no gap of its own).
#pragma once

#include "signal/timing.h"

struct Signal {
  TimingSequence intro;   // sent once when the button goes down; may be empty
  TimingSequence repeat;  // sent again and again while it is held; may be empty
  TimingSequence ending;  // sent once when it is let go; usually empty
  double carrier_hz;      // 0: unmodulated, marks are steady light
  double duty;            // fraction of a carrier period that is light; 0 when unknown
};

// An empty signal: no sequence, no carrier.
void signal_clear(Signal& signal);

// The timings of a button held down for at least press_us: the intro, then the
// repeat again and again (the intro again for a signal without one), until it
// lasts that long or no further copy fits; nothing for an empty signal.
void held_press(const Signal& signal, double press_us, TimingSequence& out);
