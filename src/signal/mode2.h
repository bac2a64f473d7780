// mode2 timing files, the common raw format of Linux infrared tools: one
// "pulse N" (a mark) or "space N" line per entry, N in microseconds.
#pragma once

#include <cstddef>

#include "signal/timing.h"

// Reads a mode2 file. Comments ("#..."), "timeout N", "code ..." and blank
// lines are skipped; a space before the first pulse is dropped and runs of the
// same kind are merged. On failure returns false with a message in error
// (naming the line for a malformed entry) and leaves out empty.
bool read_mode2(const char* path, TimingSequence& out, char* error, std::size_t error_size);

// Writes the sequence as "pulse N" / "space N" lines. False with a message in
// error when the file cannot be written completely.
bool write_mode2(const char* path, const TimingSequence& sequence, char* error, std::size_t error_size);
