// Air conditioners' presses as buttons of a remote: a button read as the
// settings its press carries, a button made from settings, and a whole code
// set made from one button.
#pragma once

#include <string>
#include <vector>

#include "ac/ac_engine.h"
#include "base/result.h"
#include "model/remote.h"

// The settings that code (a button code of remote) carries, as the play
// command sends it; NotFound, naming the closest layouts, when it is no air
// conditioner's press. Works in static storage, as decode_button_code does.
Result<ac::Reading> read_ac_button(const Remote& remote, const char* code);

// Adds the press of state as the button called name (code page 1251), laid
// out as add_signal_button lays out any signal; the code must read back as
// the same settings. A remote without buttons plays it once.
Status add_ac_button(Remote& remote, const char* name, const ac::State& state);

// Which settings a code set holds: the names of the values, empty for all
// the row has. temps may hold ranges "18-24".
struct AcChoice {
  std::vector<std::string> modes;
  std::vector<std::string> fans;
  std::vector<std::string> temps;
  bool smartir_names = false;  // the modes named as SmartIR climate files name them ("fan_only")
};

// The values a comma-separated list names ("cool,heat"; for temperatures
// also "16-30"); a Usage error for a range that is not one.
Result<std::vector<std::string>> ac_values(const std::string& list, bool ranges);

// A remote with one button per combination of mode, fan and temperature of
// choice, named MODE_FAN_TEMP ("cool_auto_24") and nested in that order, each
// the press of base with those settings, power on; first a button "off"
// where the row has a power field. Its device fields are those of header
// (the manufacturer and the model, where header names none, the row's name).
// A Usage error names a value the row does not have.
Result<Remote> ac_code_set(const Remote& header, const ac::State& base, const AcChoice& choice);
