#include "storage/remote_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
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
  if (remote.buttons.size() > static_cast<std::size_t>(kButtonCapacity))
    return fail(ErrorKind::Capacity, std::string(path) + ": not saved: " + std::to_string(remote.buttons.size()) +
                                         " buttons, more than the " + std::to_string(kButtonCapacity) +
                                         " a remote can have");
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

namespace {

// The next line whole, however long (the file's cap bounds it), without its
// line end; nul tells of a NUL byte in it. False at the end of the file.
bool read_whole_line(std::FILE* file, std::string& line, bool& nul) {
  line.clear();
  nul = false;
  int c = std::getc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    nul = nul || c == '\0';
    line.push_back(static_cast<char>(c));
  }
  // A text ends at its first NUL, as the window's fields hold it.
  line.resize(std::min(line.size(), line.find_first_of(std::string_view("\r\n\0", 3))));
  return true;
}

// Without its leading and trailing spaces, as trim_spaces leaves a text.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Lines are read whole, so that a long one can neither spill into a phantom
// button nor hide the line after it; what does not fit its field is cut, and
// loss names the first such cut.
Result<RemoteRead> read_remote_file(const char* path) {
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    const int error = errno;
    Error failure = fail(ErrorKind::Io, std::string(path) + ": cannot read: " + reading_failure_text(error));
    errno = error;
    return failure;
  }
  RemoteRead read;
  Section section = Section::None;
  bool any_section = false;
  bool any_text = false;
  std::string line;
  bool nul = false;
  unsigned line_number = 0;
  const auto lose = [&](const std::string& what) {
    if (read.loss.empty()) read.loss = "line " + std::to_string(line_number) + " " + what;
  };
  const auto longer = [](const char* what, std::size_t size) {
    return std::string("has ") + what + " longer than " + std::to_string(size - 1) + " characters";
  };
  while (read_whole_line(file, line, nul)) {
    ++line_number;
    if (nul) lose("holds a NUL byte, so the file is no text");
    if (line.empty()) continue;
    for (const SectionName& s : kSections)
      if (line == s.line) section = s.section, any_section = true;
    any_text = any_text || line.find_first_not_of(" \t") != std::string::npos;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (section == Section::Buttons) {
      if (key.size() > kNameSize - 1) lose(longer("a button name", kNameSize));
      if (value.size() > kCodeSize - 1) lose(longer("a code", kCodeSize));
      if (read.remote.buttons.size() < static_cast<std::size_t>(kButtonCapacity))
        read.remote.buttons.push_back({cut(key, kNameSize), cut(value, kCodeSize)});
      else
        lose("is a button beyond the " + std::to_string(kButtonCapacity) + " a remote can have");
      continue;
    }
    for (int i = 0; i < kRemoteFieldCount; ++i)
      if (file_section(kRemoteFields[i].section) == section && key == kRemoteFields[i].key) {
        if (value.size() > kRemoteFields[i].size - 1) lose(longer(("a " + std::string(kRemoteFields[i].key)).c_str(), kRemoteFields[i].size));
        read.remote.*kRemoteFields[i].value = cut(value, kCodeSize);
        read.present[i] = true;
      }
  }
  if (std::ferror(file) != 0 && read.loss.empty()) read.loss = "could not be read to its end";
  if (!any_section && any_text && read.loss.empty())
    read.loss = "has no [General], [Device] or [Buttons] line, so it is no remote file";
  std::fclose(file);
  return read;
}

Result<RemoteRead> read_whole_remote_file(const char* path) {
  Result<RemoteRead> read = read_remote_file(path);
  if (read && !read->loss.empty())
    return fail(ErrorKind::BadInput, std::string(path) + ": cannot be read whole: " + read->loss +
                                         "; the file was not changed");
  return read;
}

bool save_remote_file(char* path, const Remote& remote) {
  const std::size_t length = bounded_length(path, kRemotePathSize);
  if (length == kRemotePathSize) return false;  // not a text at all: no terminator within the buffer
  if (std::strstr(path, kExtension) == nullptr) {
    if (length + std::strlen(kExtension) > kRemotePathSize - 1) {
      log_format("Not saved: \"%s\" has no room for \".ir\" within 255 characters\r\n", path);
      return false;
    }
    bounded_append(path, kRemotePathSize, kExtension, sizeof kExtension);
  }
  return static_cast<bool>(write_remote_file(path, remote));  // a failure is in the log already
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
