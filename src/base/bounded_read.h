// Opening a file that a reader expects to be an ordinary file: never waiting
// on a FIFO without a writer, and refusing at once what no reader should
// take in whole (a device, which may never end, or a file past the reader's cap).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

// The errno values that open_regular_file sets for what it refuses.
inline constexpr int kNotRegularFile = ESPIPE;
inline constexpr int kFileTooLarge = EFBIG;

// path opened for reading as bytes, or null with errno set: EISDIR for a folder,
// kNotRegularFile for a device, FIFO or socket, kFileTooLarge when it holds more than max_bytes.
std::FILE* open_regular_file(const char* path, std::uint64_t max_bytes);

// Why open_regular_file failed, one phrase: "not a regular file", "larger than
// the 4 MB a remote file may hold" (with cap_name "a remote file"), or the system's reason.
std::string open_failure_text(int error_number, std::uint64_t max_bytes, const char* cap_name);
