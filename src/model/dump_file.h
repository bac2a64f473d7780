// The diagnostic dumps that captures and playbacks leave in the current directory.
//
// Written through the save path without stdio: the capture and playback paths
// allocate nothing, and a stream would. A dump replaces its file whole when
// complete and never follows a link planted under its name, nor writes into a
// device or FIFO found there. A dump that cannot be written is skipped without a message.
#pragma once

#include <cstddef>

#include "base/atomic_file.h"

// Replaces name with size bytes.
void write_dump(const char* name, const void* data, std::size_t size);

// A dump written in pieces, one at a time: the file is replaced when it is closed.
struct DumpFile {
  AtomicFile* file;  // the thread's one piecewise save, kept off the worker's small stack
};

DumpFile create_dump(const char* name);
void append_dump(DumpFile& dump, const void* data, std::size_t size);
void close_dump(DumpFile& dump);
