#include "signal/mode2.h"

#include "base/atomic_file.h"
#include "base/bounded_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kLineSize = 256;                      // a line holds at most 255 characters
constexpr std::uint64_t kFileBytes = 64ull * 1024 * 1024;  // far more than the most timings take

const char* skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  return text;
}

// True when word starts text and is followed by a blank or the end.
bool starts_with_word(const char* text, const char* word) {
  const std::size_t length = std::strlen(word);
  if (std::strncmp(text, word, length) != 0) return false;
  const char next = text[length];
  return next == '\0' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// Decimal digits that fit 32 bits, then only blanks.
bool parse_duration(const char* text, std::uint32_t& value) {
  text = skip_blanks(text);
  if (*text < '0' || *text > '9') return false;
  std::uint64_t number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    number = number * 10 + static_cast<std::uint64_t>(*text - '0');
    if (number > UINT32_MAX) return false;
  }
  if (*skip_blanks(text) != '\0') return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

// Reads one line into line (cut to fit, the rest of it skipped); false at the
// end of the file. nul tells of a NUL byte, which no text holds.
bool read_line(std::FILE* file, char (&line)[kLineSize], bool& cut, bool& nul) {
  std::size_t length = 0;
  cut = false;
  nul = false;
  int c = std::fgetc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    nul = nul || c == '\0';
    if (length + 1 < kLineSize) {
      line[length++] = static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  line[length] = '\0';
  return true;
}

}  // namespace

Mode2Line parse_mode2_line(const char* line) {
  const char* text = skip_blanks(line);
  if (*text == '\0') return {Mode2LineKind::Blank, 0, nullptr};
  if (*text == '#' || starts_with_word(text, "timeout") || starts_with_word(text, "code"))
    return {Mode2LineKind::Skipped, 0, nullptr};
  const bool pulse = starts_with_word(text, "pulse");
  if (!pulse && !starts_with_word(text, "space"))
    return {Mode2LineKind::Malformed, 0, "expected \"pulse N\" or \"space N\""};
  std::uint32_t duration_us = 0;
  if (!parse_duration(text + 5, duration_us))
    return {Mode2LineKind::Malformed, 0, "malformed number of microseconds"};
  return {pulse ? Mode2LineKind::Pulse : Mode2LineKind::Space, duration_us, nullptr};
}

void format_mode2_line(std::uint32_t index, std::uint32_t duration_us, char (&line)[kMode2LineSize]) {
  std::snprintf(line, sizeof line, "%s %u", timing_is_mark(index) ? "pulse" : "space", duration_us);
}

Result<TimingSequence> load_mode2(const std::string& path, std::uint32_t most) {
  std::FILE* file = open_regular_file(path.c_str(), kFileBytes);
  if (file == nullptr) {
    const int reason = errno;
    return fail(reason == ENOENT ? ErrorKind::NotFound : ErrorKind::Io,
                "cannot open " + path + ": " + open_failure_text(reason, kFileBytes, "a mode2 file"));
  }
  TimingSequence out;
  out.limit = most;
  char line[kLineSize];
  bool cut = false;
  bool nul = false;
  unsigned line_number = 0;
  const auto at_line = [&](const std::string& problem) {
    return path + ": line " + std::to_string(line_number) + ": " + problem;
  };
  Status status;
  while (status.ok() && read_line(file, line, cut, nul)) {
    ++line_number;
    const Mode2Line entry = parse_mode2_line(line);
    if (nul) {
      status = fail(ErrorKind::BadInput, at_line("holds a NUL byte, so the file is no text"));
    } else if (cut && entry.kind != Mode2LineKind::Skipped) {
      // Only a comment may run on; a long blank line could hide the entries after it.
      status = fail(ErrorKind::BadInput, at_line("longer than " + std::to_string(kLineSize - 1) + " characters"));
    } else if (entry.kind == Mode2LineKind::Skipped || entry.kind == Mode2LineKind::Blank) {
      continue;
    } else if (entry.kind == Mode2LineKind::Malformed) {
      status = fail(ErrorKind::BadInput, at_line(entry.problem));
    } else if (!timing_append(out, entry.kind == Mode2LineKind::Pulse, entry.duration_us)) {
      status = fail(ErrorKind::Capacity, at_line("more than " + std::to_string(most) + " timings"));
    }
  }
  if (status.ok() && std::ferror(file) != 0) status = fail(ErrorKind::Io, "cannot read " + path);
  std::fclose(file);
  if (!status) return status.error();
  return out;
}

Status save_mode2(const std::string& path, const TimingSequence& sequence) {
  static AtomicFile file;  // its buffers are big; saves run one at a time on the user-interface thread
  atomic_begin(file, path.c_str());
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    char line[kMode2LineSize];
    format_mode2_line(i, sequence.durations_us[i], line);
    atomic_print(file, "%s\n", line);
  }
  if (!atomic_commit(file)) return fail(ErrorKind::Io, "cannot write " + path + ": " + atomic_reason(file));
  return {};
}
