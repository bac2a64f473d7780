// The capture run: the body of the capture worker. Samples the receiver line,
// reports the rate, writes the dumps, normalises the polarity and runs the
// analysis; what it learned is returned for the caller to show.
#pragma once

#include <cstdint>

#include "capture/analysis_report.h"
#include "capture/learn_result.h"
#include "capture/signal_analysis.h"

// One capture, analysed with inputs. record receives the capture, its envelope
// and the analysis's report (left as it was when there is no high-resolution
// counter); the result also says whether CPUspeed is stale, which the program
// saves.
LearnResult run_capture(const AnalysisInputs& inputs, CaptureRecord& record);

// True when the 0 samples strictly outnumber the others among the first
// min(sample_count, capacity) samples.
bool needs_inversion();

// Over the same samples: 0 becomes 128, every other value 0.
void invert_samples();

// The rule for rewriting CPUspeed after a capture: the rate lies strictly
// between 100,000 and 2,000,000 and differs from cpu_speed by more than a
// twentieth of itself (both in whole samples per second).
bool cpu_speed_is_stale(std::int32_t cpu_speed, float rate);
