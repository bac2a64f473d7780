// Remote files (".ir"): one remote's header values, which are the texts of ten
// fields of the main window, and the buttons of the ButtonTable.
#pragma once

#include <cstddef>

#include "windowing/window.h"

// The main window's remote_path buffer: at most 255 characters and the terminator.
inline constexpr std::size_t kRemotePathSize = 256;

// Writes the remote to path, a kRemotePathSize-byte buffer. When the path holds
// no ".ir" anywhere, ".ir" is appended to the caller's buffer first; a path that
// cannot take it within 255 characters is not saved. The file is written under a
// temporary name in the same folder and renamed over the old one only when
// complete; a failure leaves the old file whole and is one line in the log.
void save_remote_file(char* path, Window& window);

// The header values of a remote file, by the keys of its [General] and [Device] sections.
inline constexpr int kRemoteHeaderFieldCount = 10;
inline constexpr std::size_t kRemoteHeaderValueSize = 1024;  // 1023 characters, as a code text
struct RemoteHeader {
  char values[kRemoteHeaderFieldCount][kRemoteHeaderValueSize];
  bool present[kRemoteHeaderFieldCount];
};

// Reads a remote file: its header values into header and its buttons into the
// ButtonTable, which is cleared first. False with the errno value in
// error_number when the file cannot be opened; nothing is changed then.
bool read_remote_file(const char* path, RemoteHeader& header, int& error_number);

// The value of key ("Filler", "DataClock", "Prefix", ...); empty when the file had none.
const char* remote_header_value(const RemoteHeader& header, const char* key);

// Reads a remote file into the window's header fields and the ButtonTable. A file
// that cannot be opened changes nothing and is one line in the log; after a
// successful open the Prefix and Suffix fields are emptied and the table cleared
// before the file's values arrive. The caller refreshes its button list afterwards.
void load_remote_file(const char* path, Window& window);
