// The capture as the program runs it: the capture run given the settings and
// the main window's Prefix and Suffix, its record kept for the signal window
// and the command line, and what it learned shown in the window.
#pragma once

#include "capture/analysis_report.h"
#include "capture/learn_result.h"
#include "windowing/window.h"

// The last capture, its envelope and its analysis's report. Only the capture
// worker writes it, while the commands that read it wait for the worker
// (the main window disables them).
extern CaptureRecord last_capture;

// The learned key shown in window: a button named "New IR key" added to the
// table and selected in the list, the Filler, DataClock and repeat-code fields
// set, all in one step (call it on the user-interface thread, which then
// never sees the table half-changed). Nothing when no key was learned.
void show_learned_key(Window& window, const LearnResult& result);

// One capture reporting to window, a key expanded with window's Prefix and
// Suffix as they read when it is expanded; the capture into last_capture, and
// the learned key shown in window on the user-interface thread.
LearnResult capture_into_window(Window& window);

// The worker's entry: capture_into_window, then the selected button into the
// current-button fields. Returns 0; learned, when given, receives the result.
int capture_thread(Window& window, LearnResult* learned = nullptr);
