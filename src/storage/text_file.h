// What the settings file and remote files share: reading INI-like lines, and
// the one log line that names a file and what went wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr std::size_t kLineSize = 2048;   // a read takes at most 2047 characters
inline constexpr std::size_t kKeySize = 256;     // keys: 255 characters, then trimmed
inline constexpr std::size_t kValueSize = 1024;  // values: 1023 characters, then trimmed

inline constexpr std::uint64_t kTextFileBytes = 4 * 1024 * 1024;  // the most a settings or remote file may hold

// Opens an existing file for reading only, as bytes. Null with errno set when it
// cannot be opened: EISDIR for a folder, and as open_regular_file refuses devices,
// FIFOs and files of more than kTextFileBytes.
std::FILE* open_for_reading(const char* path);

// Why open_for_reading failed, one phrase.
std::string reading_failure_text(int error_number);

// What a line held beyond what read_line gives.
struct LineFlags {
  bool cut = false;  // longer than 2047 characters: the rest arrives as the next line
  bool nul = false;  // held a NUL byte, so the file is no text
};

// The next line: at most 2047 characters (the rest of a longer line arrives as
// the next line), cut at its first CR or LF. False when no further line can be read.
bool read_line(std::FILE* file, char (&line)[kLineSize], LineFlags* flags = nullptr);

// Splits a line at its first "=": the key is the text before it cut to 255
// characters, the value the rest cut to 1023; both lose leading and trailing
// spaces. False for a line without "=".
bool split_key_value(const char* line, char (&key)[kKeySize], char (&value)[kValueSize]);

// One activity-log line: action, the path in quotes, ": " and the reason for
// error_number. A path too long for the 511-character line keeps its end.
void log_file_failure(const char* action, const char* path, int error_number);
// The same with the reason given as a phrase.
void log_file_failure(const char* action, const char* path, const char* reason);
