// The main window's commands on codes: the notation and playback operations
// given the window's Prefix, Suffix, RepeatCode and clock fields, and their
// results written back into the fields.
#pragma once

#include "app/main_window_controls.h"
#include "capture/key_selection.h"
#include "notation/code_notation.h"
#include "windowing/window.h"

// out (kCodeTextSize bytes) := code expanded with the main window's Prefix and
// Suffix (empty when no main window is registered). out may be code's buffer.
void expand_code(const char* code, char* out);

// The Prefix and Suffix fields of a window, read each time the capture
// expands a key: the user may edit them while the capture runs.
class WindowKeyAffixes final : public KeyAffixes {
 public:
  explicit WindowKeyAffixes(Window& window) : window_(window) {}
  void read(char (&prefix)[kCodeTextSize], char (&suffix)[kCodeTextSize]) const override;

 private:
  Window& window_;
};

// The window's Prefix, Suffix and RepeatCode fields.
void read_code_fields(Window& window, CodeFields& fields);

// Every field of fields that differs from the window's into the window.
void write_code_fields(const CodeFields& fields, Window& window);

// Every code of the button table expanded with window's Prefix and Suffix,
// then both fields emptied.
void expand_all_codes(Window& window);

// The optimiser over the button table and window's code fields.
void optimize_codes(Window& window);

// The prefix and suffix of every code into window's Prefix and Suffix.
void extract_prefix_suffix(Window& window);

// The play command: shows the selected button and sends its code (the stored
// code, not text typed into the field) with the window's Prefix and Suffix,
// as many copies as the packet-count field says, at its Filler and DataClock.
void play_selected_button(Window& window);
