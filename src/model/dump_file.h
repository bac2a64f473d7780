// The diagnostic dumps that captures and playbacks leave in the dumps' folder.
//
// Written through the save path without stdio: the capture and playback paths
// allocate nothing, and a stream would. A dump replaces its file whole when
// complete and never follows a link planted under its name, nor writes into a
// device or FIFO found there. A dump that cannot be written is skipped without a message.
#pragma once

#include <cstddef>

#include "base/atomic_file.h"

// The folder the dumps go to from now on, set once at start: empty for the
// current directory (as when none is set). A folder that cannot be opened
// leaves the dumps in the current directory; false then.
bool set_dump_folder(const char* folder);

// Replaces name, in the dumps' folder, with size bytes.
void write_dump(const char* name, const void* data, std::size_t size);

// A dump written in pieces, one at a time: the file is replaced when it is closed.
struct DumpFile {
  AtomicFile* file;  // the thread's one piecewise save, kept off the worker's small stack
};

DumpFile create_dump(const char* name);
void append_dump(DumpFile& dump, const void* data, std::size_t size);
void close_dump(DumpFile& dump);
