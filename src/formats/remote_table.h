// The remote being worked on (its header texts and the ButtonTable) as a
// Remote and back, and the whole import and export around it, for the
// window and the command line alike.
#pragma once

#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/remote_coding.h"
#include "storage/remote_file.h"

// What an import makes of coded: the fields it sets (present marks them):
// Filler, DataClock, Repeat (5 when the source says nothing), Prefix and
// Suffix (empty), RepeatCode, and Model when the source names the remote; the
// others stay as they were. Buttons beyond the 256 a remote holds are left out
// with a note.
RemoteRead imported_remote(const Remote& coded, std::vector<std::string>& notes);

// A file read by the codec that recognised it.
struct ReadInterchange {
  const FormatCodec* codec = nullptr;  // null: no interchange format recognised the content
  bool remote_file = false;            // ... and it reads as a remote file (.ir)
  SignalFile file;
};

// Reads path and, where its content is one of the interchange formats, parses
// it. An Error (its message without the file name) when it cannot be read or
// parsed, or is neither an interchange file nor a remote file; a null codec
// for a remote file.
Result<ReadInterchange> read_interchange(const char* path);

// The names of the remotes in the file, in order (UTF-8).
std::vector<std::string> remote_names(const SignalFile& file);

// Codes remote (its reader's notes, the renames and whatever is left out go
// to notes, and a summary line last). An Error when nothing can be coded.
Result<Remote> code_imported(const SignalRemote& remote, const char* shown_path, const FormatCodec& codec,
                             std::vector<std::string>& notes);

// Writes the remote in the codec's format to path.
// With long_codes, codes expand as the play command expands them with the
// adaptive analysis on (up to kLongCodeBits).
Status export_coded(const Remote& remote, double samples_per_second, const FormatCodec& codec, const char* path,
                    std::vector<std::string>& notes, bool long_codes = true);
