#include "storage/settings_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/activity_log.h"
#include "model/text.h"
#include "storage/atomic_file.h"
#include "storage/text_file.h"

namespace {

char path[PATH_MAX];
bool directory_too_long = false;
std::atomic<bool> too_long_reported{false};  // the capture worker may save too

// What the last load found, which decides what a save may do: values are only
// saved over a file that was read, and a file that could not be read is never
// saved over (it may hold the user's settings in a form this reader does not take).
enum class FileState { Unread, Read, Missing, Refused };
std::atomic<FileState> file_state{FileState::Unread};

enum class Section { None, Options, Hardware, DSP, Optimize, HotButtons };

struct SectionName {
  Section section;
  const char* line;
};

// In the order the file is written.
constexpr SectionName kSections[] = {
    {Section::Options, "[Options]"},   {Section::Hardware, "[Hardware]"},
    {Section::DSP, "[DSP]"},           {Section::Optimize, "[Optimize]"},
    {Section::HotButtons, "[HotButtons]"},
};

// A text key (Language, Device) is written only when it holds something, and
// keys that files of the original platform lack only when they are set, so
// that saving such a file with them off changes none of its bytes.
enum class ValueKind { Hex, RxName, LineModeText, Flag, Decimal, ModeName, Text };
enum class Presence { Always, WhenSet };

struct Key {
  Section section;
  const char* name;
  ValueKind kind;
  std::int32_t* number;  // Hex, RxName, LineModeText, Decimal, ModeName
  std::uint8_t* flag;    // Flag
  char* text = nullptr;  // Text, text_size bytes
  std::size_t text_size = 0;
  Presence presence = Presence::Always;
};

// Every key of the file, in the order it is written; loading looks keys up here too.
const Key kKeys[] = {
    {Section::Options, "CPUspeed", ValueKind::Decimal, &settings.CPUspeed, nullptr},
    {Section::Options, "DisableInterrupts", ValueKind::Flag, nullptr, &settings.DisableInterrupts},
    {Section::Options, "Language", ValueKind::Text, nullptr, nullptr, settings.Language, kLanguageSize,
     Presence::WhenSet},
    {Section::Options, "AskToSave", ValueKind::Text, nullptr, nullptr, settings.AskToSave, kAskToSaveSize,
     Presence::WhenSet},
    // Mode is written first in [Hardware], as "COM" unless a device is chosen, and
    // Device only when it names one: a file from before them is saved as it was.
    {Section::Hardware, "Mode", ValueKind::ModeName, &settings.Mode, nullptr},
    {Section::Hardware, "Device", ValueKind::Text, nullptr, nullptr, settings.Device, kDevicePathSize,
     Presence::WhenSet},
    {Section::Hardware, "Address", ValueKind::Hex, &settings.Address, nullptr},
    {Section::Hardware, "RX", ValueKind::RxName, &settings.RX, nullptr},
    {Section::Hardware, "TD", ValueKind::LineModeText, &settings.TD, nullptr},
    {Section::Hardware, "DTR", ValueKind::LineModeText, &settings.DTR, nullptr},
    {Section::Hardware, "RTS", ValueKind::LineModeText, &settings.RTS, nullptr},
    {Section::Hardware, "TxInverted", ValueKind::Flag, nullptr, &settings.TxInverted},
    {Section::Hardware, "NoFill", ValueKind::Flag, nullptr, &settings.NoFill},
    {Section::DSP, "FillerFreqMin", ValueKind::Decimal, &settings.FillerFreqMin, nullptr},
    {Section::DSP, "FillerFreqMax", ValueKind::Decimal, &settings.FillerFreqMax, nullptr},
    {Section::DSP, "BaudMin", ValueKind::Decimal, &settings.BaudMin, nullptr},
    {Section::DSP, "BaudMax", ValueKind::Decimal, &settings.BaudMax, nullptr},
    {Section::DSP, "PauseMin", ValueKind::Decimal, &settings.PauseMin, nullptr},
    {Section::DSP, "Adaptive", ValueKind::Flag, nullptr, &settings.Adaptive, nullptr, 0, Presence::WhenSet},
    {Section::DSP, "Protocols", ValueKind::Flag, nullptr, &settings.Protocols, nullptr, 0, Presence::WhenSet},
    {Section::Optimize, "RC5", ValueKind::Flag, nullptr, &settings.RC5},
    {Section::Optimize, "Shortcut", ValueKind::Flag, nullptr, &settings.Shortcut},
    {Section::Optimize, "FinalZeroes", ValueKind::Flag, nullptr, &settings.FinalZeroes},
    {Section::Optimize, "RLE", ValueKind::Flag, nullptr, &settings.RLE},
    {Section::Optimize, "RLE_Shortcut", ValueKind::Flag, nullptr, &settings.RLE_Shortcut},
    {Section::Optimize, "PrefixSuffix", ValueKind::Flag, nullptr, &settings.PrefixSuffix},
};

constexpr const char* kRxNames[] = {"DCD", "DSR", "CTS", "RI"};
constexpr const char* kLineModeNames[] = {"-12", "+12", "Signal", "InvertedSignal"};
constexpr const char* kModeNames[] = {"COM", "TTY", "LIRC"};  // by HardwareMode

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Leading blanks and a 0x prefix allowed; stops at the first non-hex character.
std::int32_t parse_hex(const char* text) {
  while (is_blank(*text)) ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  std::uint32_t value = 0;
  for (int digit; (digit = hex_digit(*text)) >= 0; ++text)
    value = value > 0x0FFFFFFFu ? 0xFFFFFFFFu : value * 16 + static_cast<std::uint32_t>(digit);
  return static_cast<std::int32_t>(value);
}

// Leading blanks, an optional sign, decimal digits; too large a value stops at the limit.
std::int32_t parse_decimal(const char* text) {
  while (is_blank(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if ((value = value * 10 + (*text - '0')) > limit) value = limit;
  return static_cast<std::int32_t>(negative ? -value : value);
}

bool equals_ignoring_case(const char* text, const char* lower_case) {
  for (; *text != '\0' && *lower_case != '\0'; ++text, ++lower_case) {
    const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *lower_case) return false;
  }
  return *text == *lower_case;
}

// Loading and saving both need the path; without one they do nothing.
bool path_usable() {
  if (directory_too_long && !too_long_reported.exchange(true)) {
    log_format("The start folder is too long for a path: \"vantrel.ini\" is not loaded or saved\r\n");
  }
  return path[0] != '\0';
}

void store(const Key& key, const char* value) {
  switch (key.kind) {
    case ValueKind::Hex: *key.number = parse_hex(value); break;
    case ValueKind::RxName: {
      *key.number = 0;
      for (std::int32_t i = 0; i < 4; ++i)
        if (std::strcmp(value, kRxNames[i]) == 0) *key.number = i;
      break;
    }
    case ValueKind::LineModeText: *key.number = line_mode_from_text(value); break;
    case ValueKind::Flag: *key.flag = parse_decimal(value) != 0 ? 1 : 0; break;
    case ValueKind::Decimal: *key.number = parse_decimal(value); break;
    case ValueKind::ModeName:
      // Every other text is the UART's registers, as before the key meant anything.
      *key.number = MODE_COM;
      if (equals_ignoring_case(value, "tty")) *key.number = MODE_TTY;
      if (equals_ignoring_case(value, "lirc")) *key.number = MODE_LIRC;
      break;
    case ValueKind::Text: bounded_copy(key.text, key.text_size, value, kValueSize); break;
  }
}

bool is_set(const Key& key) {
  switch (key.kind) {
    case ValueKind::Flag: return *key.flag != 0;
    case ValueKind::Text: return key.text[0] != '\0';
    default: return *key.number != 0;
  }
}

void write_value(AtomicFile& file, const Key& key) {
  switch (key.kind) {
    case ValueKind::Hex:
      atomic_print(file, "%s=%x\r\n", key.name, static_cast<unsigned>(*key.number));
      break;
    case ValueKind::RxName: {
      const std::int32_t rx = *key.number;
      atomic_print(file, "%s=%s\r\n", key.name, rx >= 0 && rx < 4 ? kRxNames[rx] : "");
      break;
    }
    case ValueKind::LineModeText:
      atomic_print(file, "%s=%s\r\n", key.name, line_mode_name(*key.number));
      break;
    case ValueKind::Flag: atomic_print(file, "%s=%d\r\n", key.name, *key.flag); break;
    case ValueKind::Decimal: atomic_print(file, "%s=%d\r\n", key.name, *key.number); break;
    case ValueKind::ModeName: {
      const std::int32_t mode = *key.number;
      atomic_print(file, "%s=%s\r\n", key.name, mode >= 0 && mode < 3 ? kModeNames[mode] : kModeNames[MODE_COM]);
      break;
    }
    case ValueKind::Text:
      // Written as it stands, not printed: a value of 1023 characters and its key pass a printed piece's room.
      atomic_print(file, "%s=", key.name);
      atomic_write(file, key.text, bounded_length(key.text, key.text_size - 1));
      atomic_write(file, "\r\n", 2);
      break;
  }
}

const char* section_line(Section section) {
  for (const SectionName& s : kSections)
    if (s.section == section) return s.line;
  return "";
}

void write_section(AtomicFile& file, Section section) {
  if (section != kSections[0].section) atomic_write(file, "\r\n", 2);
  atomic_print(file, "%s\r\n", section_line(section));
}

}  // namespace

void set_settings_directory(const char* directory) {
  const int length = std::snprintf(path, sizeof path, "%s/vantrel.ini", directory);
  directory_too_long = length < 0 || static_cast<std::size_t>(length) >= sizeof path;
  if (directory_too_long) {
    path[0] = '\0';
  } else {
    too_long_reported = false;
  }
}

const char* settings_path() { return path; }

LineMode line_mode_from_text(const char* text) {
  if (std::strcmp(text, "-12") == 0) return LINE_MINUS_12;
  if (std::strcmp(text, "+12") == 0) return LINE_PLUS_12;
  if (equals_ignoring_case(text, "signal")) return LINE_SIGNAL;
  if (equals_ignoring_case(text, "invertedsignal")) return LINE_INVERTED_SIGNAL;
  return LINE_MINUS_12;
}

const char* line_mode_name(std::int32_t value) {
  return value >= 0 && value < 4 ? kLineModeNames[value] : "";
}

void load_settings() {
  if (!path_usable()) return;
  HotButtonList& hot = settings.HotButtons;
  hot.count = 0;
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    const int error = errno;
    // A folder in its place holds no settings to keep; saving over it fails by itself.
    const bool none = error == ENOENT || error == EISDIR;
    file_state = none ? FileState::Missing : FileState::Refused;
    if (!none)
      log_format("Not read: \"%s\": %s; it is not saved over\r\n", path, reading_failure_text(error).c_str());
    return;
  }

  Section section = Section::None;
  bool any_section = false;
  bool any_text = false;
  const char* refusal = nullptr;
  char line[kLineSize];
  char key[kKeySize];
  char value[kValueSize];
  LineFlags flags;
  while (read_line(file, line, &flags)) {
    if (flags.nul) refusal = "it holds NUL bytes, so it is no text (perhaps UTF-16)";
    for (const SectionName& s : kSections)
      if (std::strcmp(line, s.line) == 0) section = s.section, any_section = true;
    any_text = any_text || line[std::strspn(line, " \t")] != '\0';
    if (section == Section::HotButtons) {
      // Names are taken as they stand: no trimming, and "=" means nothing here.
      if (line[0] != '\0' && line[0] != '[' && hot.count < kHotButtonCapacity)
        bounded_copy(hot.names[hot.count++], kHotButtonSize, line, kLineSize);
      continue;
    }
    if (!split_key_value(line, key, value)) continue;
    for (const Key& k : kKeys)
      if (k.section == section && std::strcmp(key, k.name) == 0) store(k, value);
  }
  if (refusal == nullptr && std::ferror(file) != 0) refusal = "it could not be read to its end";
  if (refusal == nullptr && any_text && !any_section) refusal = "it has no section line such as [Options]";
  std::fclose(file);
  file_state = refusal == nullptr ? FileState::Read : FileState::Refused;
  if (refusal != nullptr) log_format("Not read: \"%s\": %s; it is not saved over\r\n", path, refusal);
}

namespace {

// Writes the file from `settings`; false when it was not written (the log says why).
bool write_settings_file(bool may_create) {
  if (!path_usable()) return false;
  const FileState state = file_state;
  if (state == FileState::Refused) {
    log_format("Not saved: \"%s\": it could not be read, so it is kept as it is\r\n", path);
    return false;
  }
  // Without a file read there are no values of the user's to keep, only zeros.
  if (state == FileState::Missing && !may_create) return false;
  AtomicFile file;
  atomic_begin(file, path);
  Section section = Section::None;
  for (const Key& key : kKeys) {
    if (key.section != section) write_section(file, section = key.section);
    if (key.presence == Presence::Always || is_set(key)) write_value(file, key);
  }
  write_section(file, Section::HotButtons);
  const HotButtonList& hot = settings.HotButtons;
  for (std::int32_t i = 0; i < hot.count && i < kHotButtonCapacity; ++i) {
    atomic_write(file, hot.names[i], bounded_length(hot.names[i], kHotButtonSize - 1));
    atomic_write(file, "\r\n", 2);
  }
  atomic_write(file, "\r\n", 2);
  return atomic_finish(file);
}

}  // namespace

void save_settings() { write_settings_file(false); }

bool settings_file_refused() { return file_state == FileState::Refused; }

void save_chosen_settings() {
  if (write_settings_file(true) && file_state == FileState::Missing) file_state = FileState::Read;
}

Status save_cpu_speed(std::int32_t cpu_speed) {
  settings.CPUspeed = cpu_speed;
  if (!write_settings_file(false))
    return fail(ErrorKind::Io, std::string(path[0] != '\0' ? path : "vantrel.ini") + ": the settings were not saved");
  return {};
}
