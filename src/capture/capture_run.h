// The capture run: the body of the worker thread of the main window's read
// command. Samples the receiver line, reports the rate, writes the dumps,
// normalises the polarity, runs the analysis and shows what it learned.
#pragma once

#include <cstdint>

#include "capture/learn_result.h"
#include "windowing/window.h"

// The worker's entry: run_capture, then the selected button into the
// current-button fields. Returns 0; learned, when given, receives the result.
int capture_thread(Window& window, LearnResult* learned = nullptr);

// One capture reporting to window, its learned key shown there on the
// user-interface thread; the result also says whether CPUspeed is stale,
// which the program saves.
LearnResult run_capture(Window& window);

// True when the 0 samples strictly outnumber the others among the first
// min(sample_count, capacity) samples.
bool needs_inversion();

// Over the same samples: 0 becomes 128, every other value 0.
void invert_samples();

// The rule for rewriting CPUspeed after a capture: the rate lies strictly
// between 100,000 and 2,000,000 and differs from cpu_speed by more than a
// twentieth of itself (both in whole samples per second).
bool cpu_speed_is_stale(std::int32_t cpu_speed, float rate);
