// What one capture taught: the analysis's answer as a value, which the
// program's capture worker hands to the user-interface thread to show and keep.
// The report for the signal view goes into a record the caller owns.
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
