// What the program keeps of a capture's result beyond the window: the rate,
// as CPUspeed, when it has drifted; and, when the button joins a remote whose
// buttons play at other clocks, the button written again at the remote's.
#pragma once

#include <string>

#include "base/result.h"
#include "model/remote.h"
#include "windowing/window.h"

struct LearnResult;

// CPUspeed := the capture's rate and the settings saved, when the result says
// CPUspeed is stale. Called on the user-interface thread.
void apply_learn_result(const LearnResult& result);

// Whether the header a capture left (now) has another Filler or DataClock
// than the one the remote's buttons were learned at (held).
bool clocks_differ(const Remote& held, const Remote& now);

// Both pairs of clocks, as one clause: "the button was learned at Filler=...,
// DataClock=..., the remote's buttons play at Filler=..., DataClock=...".
std::string both_clocks(const Remote& held, const Remote& now);

// A learned button's code and the repeat code written at the remote's clocks.
struct CodesAtRemoteClocks {
  std::string code;
  std::string repeat_code;  // the remote's own when the capture brought none
  bool unchanged = false;   // both are the bits they were: the clocks differ as one measurement from the next
};

// code (learned under now's header) and now's repeat code laid out again at
// held's DataClock; an Error naming both clocks when the carriers are too far
// apart, a Prefix or Suffix is set, some mark or space is no whole number of
// the remote's bits within what a receiver forgives, or the code would not fit.
Result<CodesAtRemoteClocks> codes_at_remote_clocks(const Remote& held, const Remote& now, const char* code);

// The window back at held's Filler and DataClock, with button learned and the
// repeat code as codes has them.
void keep_remote_clocks(Window& window, const Remote& held, int learned, const CodesAtRemoteClocks& codes);
