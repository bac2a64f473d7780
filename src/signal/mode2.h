// mode2 timing files, the common raw format of Linux infrared tools: one
// "pulse N" (a mark) or "space N" line per entry, N in microseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "base/result.h"
#include "signal/timing.h"

// One line of a mode2 text: an entry, a line that carries none (a comment,
// "timeout N", "code ...") or a blank line, or a malformed one with its reason.
enum class Mode2LineKind { Pulse, Space, Skipped, Blank, Malformed };
struct Mode2Line {
  Mode2LineKind kind;
  std::uint32_t duration_us;  // of a pulse or a space
  const char* problem;        // of a malformed line
};
Mode2Line parse_mode2_line(const char* line);

// The line of entry index (a pulse when the index is even), without a line end.
inline constexpr std::size_t kMode2LineSize = 24;
void format_mode2_line(std::uint32_t index, std::uint32_t duration_us, char (&line)[kMode2LineSize]);

// Reads a mode2 file. Comments ("#..."), "timeout N", "code ..." and blank
// lines are skipped; a space before the first pulse is dropped and runs of the
// same kind are merged. The error names the file, and the line for a
// malformed entry or for the one beyond most entries.
Result<TimingSequence> load_mode2(const std::string& path, std::uint32_t most = kMaxTimings);

// Writes the sequence as "pulse N" / "space N" lines; an error when the file
// cannot be written completely.
Status save_mode2(const std::string& path, const TimingSequence& sequence);
