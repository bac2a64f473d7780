#include "storage/remote_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "model/activity_log.h"
#include "model/text.h"
#include "storage/atomic_file.h"
#include "storage/text_file.h"

namespace {

constexpr const char kExtension[] = ".ir";

// The file's sections: the header's two, then the buttons.
enum class Section { None, General, Device, Buttons };

struct SectionName {
  Section section;
  const char* line;
};

constexpr SectionName kSections[] = {
    {Section::General, "[General]"},
    {Section::Device, "[Device]"},
    {Section::Buttons, "[Buttons]"},
};

const char* section_line(Section section) {
  for (const SectionName& s : kSections)
    if (s.section == section) return s.line;
  return "";
}

Section file_section(RemoteSection section) {
  return section == RemoteSection::General ? Section::General : Section::Device;
}

// text cut as a buffer of size bytes holds it.
std::string cut(const std::string& text, std::size_t size) {
  return text.substr(0, bounded_length(text.c_str(), size - 1));
}

}  // namespace

bool is_remote_file_text(const char* text, std::size_t size) {
  bool blank = true;
  for (std::size_t start = 0; start < size;) {
    std::size_t end = start;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    for (const SectionName& s : kSections)
      if (end - start == std::strlen(s.line) && std::memcmp(text + start, s.line, end - start) == 0) return true;
    for (std::size_t i = start; i < end; ++i) blank = blank && (text[i] == ' ' || text[i] == '\t');
    start = end + 1;
  }
  return blank;
}

Status write_remote_file(const char* path, const Remote& remote) {
  AtomicFile file;
  atomic_begin(file, path);
  Section section = Section::None;
  for (const RemoteField& field : kRemoteFields) {
    if (file_section(field.section) != section) {
      if (section != Section::None) atomic_write(file, "\r\n", 2);
      atomic_print(file, "%s\r\n", section_line(section = file_section(field.section)));
    }
    const std::string& value = remote.*field.value;
    atomic_print(file, "%s=", field.key);
    atomic_write(file, value.c_str(), bounded_length(value.c_str(), field.size - 1));
    atomic_write(file, "\r\n", 2);
  }
  atomic_print(file, "\r\n%s\r\n", section_line(Section::Buttons));
  const std::size_t count = std::min(remote.buttons.size(), static_cast<std::size_t>(kButtonCapacity));
  for (std::size_t i = 0; i < count; ++i) {
    const RemoteButton& button = remote.buttons[i];
    atomic_print(file, "%15s=", cut(button.name, kNameSize).c_str());
    atomic_write(file, button.code.c_str(), bounded_length(button.code.c_str(), kCodeSize - 1));
    atomic_write(file, "\r\n", 2);
  }
  atomic_write(file, "\r\n", 2);
  if (!atomic_finish(file)) return fail(ErrorKind::Io, std::string(path) + ": cannot be written: " + atomic_reason(file));
  return {};
}

Result<RemoteRead> read_remote_file(const char* path) {
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    const int error = errno;
    Error failure = fail(ErrorKind::Io, std::string(path) + ": cannot read: " + std::strerror(error));
    errno = error;
    return failure;
  }
  RemoteRead read;
  Section section = Section::None;
  char line[kLineSize];
  char key[kKeySize];
  char value[kValueSize];
  while (read_line(file, line)) {
    if (line[0] == '\0') continue;
    for (const SectionName& s : kSections)
      if (std::strcmp(line, s.line) == 0) section = s.section;
    if (!split_key_value(line, key, value)) continue;
    if (section == Section::Buttons) {
      if (read.remote.buttons.size() < static_cast<std::size_t>(kButtonCapacity))
        read.remote.buttons.push_back({cut(key, kNameSize), cut(value, kCodeSize)});
      continue;
    }
    for (int i = 0; i < kRemoteFieldCount; ++i)
      if (file_section(kRemoteFields[i].section) == section && std::strcmp(key, kRemoteFields[i].key) == 0) {
        read.remote.*kRemoteFields[i].value = cut(value, kCodeSize);
        read.present[i] = true;
      }
  }
  std::fclose(file);
  return read;
}

void save_remote_file(char* path, const Remote& remote) {
  const std::size_t length = bounded_length(path, kRemotePathSize);
  if (length == kRemotePathSize) return;  // not a text at all: no terminator within the buffer
  if (std::strstr(path, kExtension) == nullptr) {
    if (length + std::strlen(kExtension) > kRemotePathSize - 1) {
      log_format("Not saved: \"%s\" has no room for \".ir\" within 255 characters\r\n", path);
      return;
    }
    bounded_append(path, kRemotePathSize, kExtension, sizeof kExtension);
  }
  (void)write_remote_file(path, remote);  // a failure is in the log already
}

bool load_remote_file(const char* path, RemoteRead& out) {
  Result<RemoteRead> read = read_remote_file(path);
  if (!read) {
    log_file_failure("Cannot load", path, errno);
    return false;
  }
  out = std::move(read.value());
  return true;
}
