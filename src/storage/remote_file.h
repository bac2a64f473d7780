// Remote files (".ir"): one remote's header values, which are the texts of ten
// fields of the main window, and the buttons of the ButtonTable.
#pragma once

#include <cstddef>

#include "model/button_table.h"
#include "windowing/window.h"

// The main window's remote_path buffer: at most 255 characters and the terminator.
inline constexpr std::size_t kRemotePathSize = 256;

// Writes the remote to path, a kRemotePathSize-byte buffer. When the path holds
// no ".ir" anywhere, ".ir" is appended to the caller's buffer first; a path that
// cannot take it within 255 characters is not saved. The file is written under a
// temporary name in the same folder and renamed over the old one only when
// complete; a failure leaves the old file whole and is one line in the log.
void save_remote_file(char* path, Window& window);

// Reads a remote file into the window's header fields and the ButtonTable. A file
// that cannot be opened changes nothing and is one line in the log; after a
// successful open the Prefix and Suffix fields are emptied and the table cleared
// before the file's values arrive. The caller refreshes its button list afterwards.
void load_remote_file(const char* path, Window& window);

// Whether text reads as a remote file: some line is one of its section lines,
// or the text holds nothing but line ends and blanks (an empty remote). Any
// other text loads as nothing at all, so it is no remote file.
bool is_remote_file_text(const char* text, std::size_t size);

// The ten header values as texts, in the order the file holds them, for those
// that read or write a remote file without a window (the command line's import
// and export): Filler, DataClock, Repeat, Prefix, Suffix, RepeatCode, Class,
// Manufacturer, Model, Comment.
inline constexpr int kRemoteHeaderFieldCount = 10;
enum RemoteHeaderField {
  kHeaderFiller, kHeaderDataClock, kHeaderRepeat, kHeaderPrefix, kHeaderSuffix,
  kHeaderRepeatCode, kHeaderClass, kHeaderManufacturer, kHeaderModel, kHeaderComment,
};
struct RemoteHeader {
  char values[kRemoteHeaderFieldCount][kCodeSize];
  bool present[kRemoteHeaderFieldCount];  // reading: the file gave it
};

// The main-window control that holds header field (a RemoteHeaderField).
int remote_header_control(int field);

// Writes the header and the ButtonTable to path as it stands (no extension is
// added), whole or not at all; a failure is one line in the log. True when written.
bool write_remote_file(const char* path, const RemoteHeader& header);

// Reads path into header and the ButtonTable (cleared once the file is open).
// False with errno set when the file cannot be opened; nothing changes then.
bool read_remote_file(const char* path, RemoteHeader& header);
