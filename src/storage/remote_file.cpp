#include "storage/remote_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "model/activity_log.h"
#include "model/button_table.h"
#include "model/main_window.h"
#include "model/text.h"
#include "storage/atomic_file.h"
#include "storage/text_file.h"

namespace {

enum class Section { None, General, Device, Buttons };

struct HeaderField {
  Section section;
  const char* key;
  int control;
  bool code_text;  // written whole, up to 1023 characters, as the codes depend on it
};

// The ten header values, in the order they are written.
constexpr HeaderField kHeaderFields[kRemoteHeaderFieldCount] = {
    {Section::General, "Filler", control::kFiller, false},
    {Section::General, "DataClock", control::kDataClock, false},
    {Section::General, "Repeat", control::kPacketCount, false},
    {Section::General, "Prefix", control::kPrefix, true},
    {Section::General, "Suffix", control::kSuffix, true},
    {Section::General, "RepeatCode", control::kRepeatCode, true},
    {Section::Device, "Class", control::kDeviceClass, false},
    {Section::Device, "Manufacturer", control::kManufacturer, false},
    {Section::Device, "Model", control::kModel, false},
    {Section::Device, "Comment", control::kComment, false},
};

constexpr std::size_t kHeaderValueSize = 256;  // other header values are written with at most 255 characters
constexpr const char kExtension[] = ".ir";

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

int remote_header_control(int field) {
  return field >= 0 && field < kRemoteHeaderFieldCount ? kHeaderFields[field].control : 0;
}

bool write_remote_file(const char* path, const RemoteHeader& header) {
  AtomicFile file;
  atomic_begin(file, path);
  Section section = Section::None;
  for (int i = 0; i < kRemoteHeaderFieldCount; ++i) {
    const HeaderField& field = kHeaderFields[i];
    if (field.section != section) {
      if (section != Section::None) atomic_write(file, "\r\n", 2);
      atomic_print(file, "%s\r\n", section_line(section = field.section));
    }
    const char* value = header.values[i];
    atomic_print(file, "%s=", field.key);
    atomic_write(file, value, bounded_length(value, field.code_text ? kCodeSize - 1 : kHeaderValueSize - 1));
    atomic_write(file, "\r\n", 2);
  }
  atomic_print(file, "\r\n%s\r\n", section_line(Section::Buttons));
  char name[kNameSize];
  char code[kCodeSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    get_button_code(i, code, sizeof code);
    atomic_print(file, "%15s=", name);
    atomic_write(file, code, std::strlen(code));
    atomic_write(file, "\r\n", 2);
  }
  atomic_write(file, "\r\n", 2);
  return atomic_finish(file);
}

bool read_remote_file(const char* path, RemoteHeader& header) {
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) return false;
  for (int i = 0; i < kRemoteHeaderFieldCount; ++i) {
    header.values[i][0] = '\0';
    header.present[i] = false;
  }
  clear_buttons();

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
      add_button(key, value);
      continue;
    }
    for (int i = 0; i < kRemoteHeaderFieldCount; ++i)
      if (kHeaderFields[i].section == section && std::strcmp(key, kHeaderFields[i].key) == 0) {
        bounded_copy(header.values[i], kCodeSize, value, sizeof value);
        header.present[i] = true;
      }
  }
  std::fclose(file);
  return true;
}

void save_remote_file(char* path, Window& window) {
  const std::size_t length = bounded_length(path, kRemotePathSize);
  if (length == kRemotePathSize) return;  // not a text at all: no terminator within the buffer
  if (std::strstr(path, kExtension) == nullptr) {
    if (length + std::strlen(kExtension) > kRemotePathSize - 1) {
      log_format("Not saved: \"%s\" has no room for \".ir\" within 255 characters\r\n", path);
      return;
    }
    bounded_append(path, kRemotePathSize, kExtension, sizeof kExtension);
  }
  static RemoteHeader header;  // 10 KB: kept off the stack
  for (int i = 0; i < kRemoteHeaderFieldCount; ++i)
    window.get_text(kHeaderFields[i].control, header.values[i],
                    kHeaderFields[i].code_text ? kCodeSize : kHeaderValueSize);
  write_remote_file(path, header);
}

void load_remote_file(const char* path, Window& window) {
  static RemoteHeader header;
  if (!read_remote_file(path, header)) {
    log_file_failure("Cannot load", path, errno);
    return;
  }
  // Only now that the file is open does the old remote give way; a remote
  // without a Prefix or Suffix key must not keep the previous remote's.
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
  for (int i = 0; i < kRemoteHeaderFieldCount; ++i)
    if (header.present[i]) window.set_text(kHeaderFields[i].control, header.values[i]);
}
