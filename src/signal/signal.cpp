#include "signal/signal.h"

void signal_clear(Signal& signal) {
  signal.intro.count = 0;
  signal.repeat.count = 0;
  signal.ending.count = 0;
  signal.carrier_hz = 0;
  signal.duty = 0;
}

namespace {

// Between two copies when one ends on its mark.
constexpr std::uint32_t kJoiningGapUs = 100000;

}  // namespace

void held_press(const Signal& signal, double press_us, TimingSequence& out) {
  out.count = 0;
  const TimingSequence& again = signal.repeat.count > 0 ? signal.repeat : signal.intro;
  double length = 0;
  for (const TimingSequence* next = signal.intro.count > 0 ? &signal.intro : &again; length < press_us;
       next = &again) {
    if (next->count == 0 || out.count + next->count + 1 > kMaxTimings) return;
    if (out.count % 2 == 1) timing_append(out, false, kJoiningGapUs);
    for (std::uint32_t i = 0; i < next->count; ++i) {
      timing_append(out, timing_is_mark(i), next->durations_us[i]);
      length += next->durations_us[i];
    }
  }
}
