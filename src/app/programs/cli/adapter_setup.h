// The adapter behind the window: the hardware backend or a device, as
// vantrel.ini or --device say, or the simulated adapter set up from the --sim-* options.
#pragma once

#include <string>

#include "options.h"

// Before the window opens, for learn and play: what the virtual remote will send
// is read, and the machine operations are installed. Show and optimise keep the
// null operations, so they never touch the port. False with the error reported.
bool prepare_adapter(const CliOptions& options);

// After the window has loaded the settings: wires the simulated receiver as the
// options, or else the settings, say, and clears the virtual LED's record.
void configure_simulation(const SimOptions& sim);

// learn: the virtual remote starts sending what prepare_adapter read, after the delay.
void start_virtual_remote(const SimOptions& sim);

// play: writes what the virtual LED sent to the --sim-output file. False with
// the error reported.
bool write_led_output(const SimOptions& sim);
