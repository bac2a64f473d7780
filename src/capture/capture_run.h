// The capture run: the body of the worker thread of the main window's read
// command. Samples the receiver line, reports the rate, keeps CPUspeed current,
// writes the dumps, normalises the polarity and runs the analysis.
#pragma once

#include <cstdint>

#include "windowing/window.h"

// The worker's entry: run_capture, then the selected button into the
// current-button fields. Returns 0.
int capture_thread(Window& window);

// One capture reporting to window (which becomes the main_window).
void run_capture(Window& window);

// True when the 0 samples strictly outnumber the others among the first
// min(sample_count, capacity) samples.
bool needs_inversion();

// Over the same samples: 0 becomes 128, every other value 0.
void invert_samples();

// The rule for rewriting CPUspeed after a capture: the rate lies strictly
// between 100,000 and 2,000,000 and differs from cpu_speed by more than a
// twentieth of itself (both in whole samples per second).
bool cpu_speed_is_stale(std::int32_t cpu_speed, float rate);
