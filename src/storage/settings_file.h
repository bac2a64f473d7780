// The settings file: "vantrel.ini" in the directory the program started in,
// holding the one Settings record between runs.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "model/settings.h"

// Forms the settings path, the directory + "/vantrel.ini", in a buffer of PATH_MAX
// bytes. The main window calls it with its working_directory when it opens (and
// may again, with the same result). A directory too long for that buffer leaves
// no path: loading and saving then do nothing, and the log says so once.
void set_settings_directory(const char* directory);

// The path that loading and saving use; empty before set_settings_directory and
// when the directory did not fit.
const char* settings_path();

// Empties HotButtons, then reads every key the file sets into `settings`. A file
// that is missing leaves the other fields as they are, silently; one that cannot
// be opened or read as text (NUL bytes, no section line) also, with one log line.
void load_settings();

// Rewrites the whole file from `settings`: written under a temporary name in the
// same folder and renamed over the old file only when complete, so a failed save
// leaves the old file whole; the failure is one line in the activity log.
// Values are saved only over a file that was read: after a load that found
// none nothing is written, and a file the load could not read (a line in the
// log said so) is never saved over.
void save_settings();

// Whether the last load found a file it could not read, which is then never saved over.
bool settings_file_refused();

// save_settings for values the user chose (the settings dialog's OK), which may
// also create the file that a load found missing.
void save_chosen_settings();

// A measured sampling rate kept as CPUspeed: the record's field set from the
// value, then saved as save_settings saves it. An Error when the file was not
// written (the log has said why).
Status save_cpu_speed(std::int32_t cpu_speed);

// "-12" and "+12" exactly, "signal" and "invertedsignal" in any case; every other text is 0.
LineMode line_mode_from_text(const char* text);
// "-12", "+12", "Signal", "InvertedSignal"; the empty text for a value outside 0..3.
const char* line_mode_name(std::int32_t value);
