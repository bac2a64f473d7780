// What the fuzz targets share: a scratch folder of the process's own, the main
// window on the headless backend, and a check that stops the run with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "windowing/headless/headless.h"

namespace fuzz {

// A folder of this process's own (in memory where the machine has /dev/shm),
// made on first use and removed at exit. Absolute, without a trailing "/".
const std::string& scratch_folder();
std::string scratch_path(const char* name);
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The main window's dialog (130) without its behaviour, opened once.
HeadlessDialog& main_dialog();

// Makes window the main window (null: none) with its log pane as the
// ActivityLog, as the program does, but without the millisecond's pause after
// each line that lets a user read along: a fuzz run has no reader, and the
// pauses were most of an analysis run's time.
void register_unpaced_main_window(Window* window);

// True when text holds a terminator within its first size bytes.
bool terminated_within(const char* text, std::size_t size);

// Appends what one input byte stands for in a fuzzed code: 7 literal bits, or
// (high bit set) a run of one bit of up to 1,024, so short inputs reach long codes.
void append_fuzzed_bits(std::string& text, std::uint8_t byte);

[[noreturn]] void fail(const char* file, int line, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : fuzz::fail(__FILE__, __LINE__, #condition))
