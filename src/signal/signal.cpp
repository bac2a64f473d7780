#include "signal/signal.h"

void signal_clear(Signal& signal) {
  signal.intro.clear();
  signal.repeat.clear();
  signal.ending.clear();
  signal.carrier_hz = 0;
  signal.duty = 0;
}

namespace {

// Between two copies when one ends on its mark.
constexpr std::uint32_t kJoiningGapUs = 100000;

}  // namespace

void held_press(const Signal& signal, double press_us, TimingSequence& out) {
  out.clear();
  const TimingSequence& again = signal.repeat.count() > 0 ? signal.repeat : signal.intro;
  double length = 0;
  for (const TimingSequence* next = signal.intro.count() > 0 ? &signal.intro : &again; length < press_us;
       next = &again) {
    if (next->count() == 0 || std::uint64_t{out.count()} + next->count() + 1 > out.limit) return;
    if (out.count() % 2 == 1) timing_append(out, false, kJoiningGapUs);
    for (std::uint32_t i = 0; i < next->count(); ++i) {
      timing_append(out, timing_is_mark(i), next->durations_us[i]);
      length += next->durations_us[i];
    }
  }
}
