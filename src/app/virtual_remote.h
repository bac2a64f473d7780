// The simulator's virtual remote window: the user picks the signal that the
// virtual remote holds down during the next capture, and sees what the virtual
// LED sent last.
#pragma once

#include <cstdint>

#include "sim/sim_adapter.h"
#include "signal/timing.h"
#include "windowing/window.h"

// A press recorded in a timing file, offered before the built-in buttons.
struct RecordedSignal {
  const char* name;
  const TimingSequence* timings;
  double carrier_hz;
  double duty;  // 0..1
};

class VirtualRemoteHandler final : public DialogHandler {
 public:
  // base: how the simulated adapter is set up apart from the receiver's wiring,
  // which follows the settings. recorded may be null.
  VirtualRemoteHandler(const SimConfig& base, const RecordedSignal* recorded);

  void on_open(Window& window) override;
  void on_command(Window& window, int id, Notification notification) override;

  // Called now and then on the user-interface thread: wires the receiver anew
  // when the settings moved it, and shows what the LED sent since the last look.
  // Does nothing while a capture runs, which has the adapter to itself.
  void tick(Window& window);

 private:
  void hold(int entry);
  void wire_receiver();
  void show_led(Window& window);

  SimConfig config_;
  const RecordedSignal* recorded_;
  int held_entry_ = -1;
  std::uint64_t sendings_shown_ = 0;  // of the LED's sendings taken, this many were shown
};
