// The capture's diagnostic dumps in the current directory.
#pragma once

#include <cstddef>

// Creates or truncates name and writes size bytes in binary mode; a file that
// cannot be created is skipped without a message.
void write_dump(const char* name, const void* data, std::size_t size);
