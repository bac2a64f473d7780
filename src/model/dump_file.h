// The diagnostic dumps that captures and playbacks leave in the current directory.
//
// Written with plain system calls: the capture and playback paths allocate
// nothing, and a stdio stream would. A file that cannot be created is skipped
// without a message.
#pragma once

#include <cstddef>

// The folder the dumps go to from now on, set once at start: empty for the
// current directory (as when none is set). A folder that cannot be opened
// leaves the dumps in the current directory; false then.
bool set_dump_folder(const char* folder);

// Creates or truncates name and writes size bytes to it.
void write_dump(const char* name, const void* data, std::size_t size);

// A dump written in pieces.
struct DumpFile {
  int descriptor;  // -1 when the file could not be created
};

DumpFile create_dump(const char* name);
void append_dump(DumpFile& file, const void* data, std::size_t size);
void close_dump(DumpFile& file);
