#include "storage/text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/bounded_read.h"
#include "model/activity_log.h"
#include "model/text.h"

std::FILE* open_for_reading(const char* path) { return open_regular_file(path, kTextFileBytes); }

std::string reading_failure_text(int error_number) {
  return open_failure_text(error_number, kTextFileBytes, "a settings or remote file");
}

bool read_line(std::FILE* file, char (&line)[kLineSize], LineFlags* flags) {
  LineFlags found;
  std::size_t length = 0;
  int c = std::getc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    if (length == kLineSize - 1) {
      found.cut = true;
      std::ungetc(c, file);
      break;
    }
    found.nul = found.nul || c == '\0';
    line[length++] = static_cast<char>(c);
  }
  line[length] = '\0';
  line[std::strcspn(line, "\r\n")] = '\0';
  if (flags != nullptr) *flags = found;
  return true;
}

bool split_key_value(const char* line, char (&key)[kKeySize], char (&value)[kValueSize]) {
  const char* equals = std::strchr(line, '=');
  if (equals == nullptr) return false;
  bounded_copy(key, kKeySize, line, static_cast<std::size_t>(equals - line));
  trim_spaces(key, kKeySize);
  bounded_copy(value, kValueSize, equals + 1, kValueSize - 1);
  trim_spaces(value, kValueSize);
  return true;
}

namespace {
// strerror_r comes in two shapes, by the C library's choice; both end here.
[[maybe_unused]] const char* error_text(int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* error_text(const char* result, const char*) { return result; }
}  // namespace

void log_file_failure(const char* action, const char* path, int error_number) {
  char reason_buffer[128];
  log_file_failure(action, path,
                   error_text(strerror_r(error_number, reason_buffer, sizeof reason_buffer), reason_buffer));
}

void log_file_failure(const char* action, const char* path, const char* reason) {
  // The action, the reason and the line end always fit; the path gets the rest.
  const std::size_t fixed = std::strlen(action) + std::strlen(" \"\": \r\n") + std::strlen(reason);
  const std::size_t room = kLogLineSize - 1 > fixed + 3 ? kLogLineSize - 1 - fixed : 3;
  const std::size_t path_length = std::strlen(path);
  const char* ellipsis = "";
  if (path_length > room) {
    ellipsis = "...";
    path += path_length - (room - 3);
  }
  log_format("%s \"%s%s\": %s\r\n", action, ellipsis, path, reason);
}
