// Remote files (".ir"): one remote's header values and its buttons.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "model/remote.h"

// The main window's remote_path buffer: at most 255 characters and the terminator.
inline constexpr std::size_t kRemotePathSize = 256;

// The save command's file: writes remote to path, a kRemotePathSize-byte
// buffer. When the path holds no ".ir" anywhere, ".ir" is appended to the
// caller's buffer first; a path that cannot take it within 255 characters is
// not saved. The file is written under a temporary name in the same folder and
// renamed over the old one only when complete; a failure leaves the old file
// whole and is one line in the log. True when the file was written.
bool save_remote_file(char* path, const Remote& remote);

// A remote file as read: the values it gave, and which header values it named.
struct RemoteRead {
  Remote remote;
  bool present[kRemoteFieldCount] = {};
  // Empty when the file was read whole; else the first thing the reading left
  // out or cut ("line 7 is longer than 2047 characters"), which a command that
  // saves the remote again must not lose.
  std::string loss;
};

// The load command's file: path read into out. A file that cannot be opened
// leaves out alone, is one line in the log and gives false.
bool load_remote_file(const char* path, RemoteRead& out);

// Whether text reads as a remote file: some line is one of its section lines,
// or the text holds nothing but line ends and blanks (an empty remote). Any
// other text loads as nothing at all, so it is no remote file.
bool is_remote_file_text(const char* text, std::size_t size);

// Writes remote to path as it stands (no extension is added), whole or not at
// all; a failure is also one line in the log. Header values are cut to their
// field's room, button names to 63 characters and codes to 1023, as the
// window keeps them. A remote of more than 256 buttons is refused, not cut.
Status write_remote_file(const char* path, const Remote& remote);

// Reads path. Button names are cut to 63 characters and codes to 1023, and
// buttons beyond the 256 a remote holds are left out, as the window loads
// them; loss says so. An Error naming path when it cannot be opened (errno tells why).
Result<RemoteRead> read_remote_file(const char* path);

// read_remote_file for a command that changes the file: an Error naming path and
// the loss when the file is no remote file or cannot be read whole.
Result<RemoteRead> read_whole_remote_file(const char* path);
