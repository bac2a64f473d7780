// The adaptive analysis: learning that holds where the plain analysis's fixed
// windows do not. It filters receiver glitches, finds the frames of the
// capture by its longest pauses, takes the frame that repeats as the key, and
// learns the time unit that fits that frame's own marks and spaces (the plain
// bit clock wherever that already fits), so that a frame of up to 1023
// characters plays at the lengths it was sent. A self-check then lays the
// learned code out as the play command will and compares it with the frame.
#pragma once

// The analysis of one polarity-normalised capture in the sample store, with
// the same results and the same log lines as analyse_capture, and the
// self-check's lines after them. analyse_capture calls it when the Adaptive
// setting is on; the learned key goes into out, the frames and the self-check
// into report. Its working arrays are scratch: none is read after a call.
struct AnalysisInputs;
struct AnalysisReport;
struct LearnResult;
void analyse_capture_adaptively(const AnalysisInputs& inputs, LearnResult& out, AnalysisReport& report);
