// The optimiser: rewrites every button code into shorter code text, reporting
// each stage in the activity log.
#pragma once

#include "notation/code_notation.h"

// Runs the steps the optimiser switches of the settings select over the button
// table and the remote's Prefix, Suffix and RepeatCode. The optimise command
// empties the log and runs expand_all_codes first, so it starts from bits.
void optimize_codes(CodeFields& fields);

// All or nothing: 0 when every code was an RC-5 frame and is now its RC5 form,
// -1 when no code was changed.
int convert_all_to_rc5();

// 0 and "RC5:%02x:%02x" in out (at least 10 bytes) when text is one RC-5 frame
// (anything but "1" may follow it), or -1.
int rc5_recognize(const char* text, char* out);

// out (1024 bytes) := text with "0000001", "0001", "011", "01" written as the
// letters "d", "c", "b", "a". Always 0.
int shortcut_compact(const char* text, char* out);

// out (1024 bytes) := text with every run of 5 or more equal characters written
// as "[count:character]", runs of 512 or more as several groups of at most 511.
// 0, or -1 with text copied unchanged for a text of fewer than 2 characters.
int rle_compact(const char* text, char* out);
