#include "signal/signal.h"

void signal_clear(Signal& signal) {
  signal.intro.count = 0;
  signal.repeat.count = 0;
  signal.ending.count = 0;
  signal.carrier_hz = 0;
  signal.duty = 0;
}
