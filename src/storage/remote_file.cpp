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

  AtomicFile file;
  atomic_begin(file, path);
  Section section = Section::None;
  char value[kCodeSize];
  for (const HeaderField& field : kHeaderFields) {
    if (field.section != section) {
      if (section != Section::None) atomic_write(file, "\r\n", 2);
      atomic_print(file, "%s\r\n", section_line(section = field.section));
    }
    window.get_text(field.control, value, field.code_text ? sizeof value : kHeaderValueSize);
    atomic_print(file, "%s=", field.key);
    atomic_write(file, value, std::strlen(value));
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
  atomic_finish(file);
}

bool read_remote_file(const char* path, RemoteHeader& header, int& error_number) {
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    error_number = errno;
    return false;
  }
  // Only now that the file is open does the old remote give way.
  std::memset(header.present, 0, sizeof header.present);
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
    for (std::size_t i = 0; i < std::size(kHeaderFields); ++i)
      if (kHeaderFields[i].section == section && std::strcmp(key, kHeaderFields[i].key) == 0) {
        bounded_copy(header.values[i], sizeof header.values[i], value, sizeof value);
        header.present[i] = true;
      }
  }
  std::fclose(file);
  return true;
}

const char* remote_header_value(const RemoteHeader& header, const char* key) {
  for (std::size_t i = 0; i < std::size(kHeaderFields); ++i)
    if (header.present[i] && std::strcmp(key, kHeaderFields[i].key) == 0) return header.values[i];
  return "";
}

void load_remote_file(const char* path, Window& window) {
  static RemoteHeader header;  // the window's thread has room, but no need to spend it
  int error_number = 0;
  if (!read_remote_file(path, header, error_number)) {
    log_file_failure("Cannot load", path, error_number);
    return;
  }
  // A remote without a Prefix or Suffix key must not keep the previous remote's.
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
  for (std::size_t i = 0; i < std::size(kHeaderFields); ++i)
    if (header.present[i]) window.set_text(kHeaderFields[i].control, header.values[i]);
}
