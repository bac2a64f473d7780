// Remotes as other infrared tools exchange them: named buttons, each a Signal.
// Every interchange format reads into and writes from these values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "signal/signal.h"

struct SignalButton {
  // An empty signal. Only the counts are cleared: a Signal's room for timings
  // is large, and a remote of hundreds of buttons should not write it all.
  explicit SignalButton(std::string button_name = {}) : name(std::move(button_name)) { signal_clear(signal); }
  std::string name;  // UTF-8, as the file spells it
  Signal signal;
  std::uint64_t lirc_code = 0;  // a lircd.conf button's code, as lircd names it to its clients
};

struct SignalRemote {
  std::string name;                  // UTF-8; empty where the format names no remote
  std::vector<SignalButton> buttons;
  std::uint32_t min_repeat = 0;      // repeats the remote sends at least after the first frame
  std::vector<std::string> notes;    // what the reader left out or changed, one line each
  std::size_t left_out = 0;          // buttons of the file that the reader left out (each has a note)
};

// A file may hold several remotes (lircd.conf); the other formats hold one.
struct SignalFile {
  std::vector<SignalRemote> remotes;
};
