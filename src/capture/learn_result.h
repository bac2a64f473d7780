// What one capture taught: the analysis's answer as a value, which the capture
// worker hands to the user-interface thread to show and the program keeps.
#pragma once

#include <cstdint>

#include "model/button_table.h"

struct LearnResult {
  bool learned;                 // a key was found; the four fields below hold it
  double filler;                // Filler, in hertz
  double data_clock;            // DataClock, in bits a second
  char code[kCodeSize];         // the key, as the new button's code
  char repeat_code[kCodeSize];  // the repeat key, empty when there is none
  bool single_press;            // learned whole from a press that does not repeat: it plays once
  bool cpu_speed_stale;         // CPUspeed is to become cpu_speed, and be saved
  std::int32_t cpu_speed;       // the capture's rate in whole samples a second
};

// The learned key shown in window: a button named "New IR key" added to the
// table and selected in the list, the Filler, DataClock and repeat-code fields
// set, all in one step (call it on the user-interface thread, which then
// never sees the table half-changed). Nothing when no key was learned.
class Window;
void show_learned_key(Window& window, const LearnResult& result);
