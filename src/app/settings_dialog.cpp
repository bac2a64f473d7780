#include "app/settings_dialog.h"

#include <strings.h>

#include <cstdio>

#include "app/dialog_templates.h"
#include "model/settings.h"
#include "model/text.h"
#include "port/line_io.h"
#include "storage/settings_file.h"
#include "text/cp1251.h"

namespace sc = settings_control;

namespace {

constexpr std::int32_t kCom1Address = 0x3F8;
constexpr std::int32_t kCom2Address = 0x2F8;

const char* const kRxLines[] = {"DCD", "DSR", "CTS", "RI"};
const char* const kLineModes[] = {"-12v", "+12v", "Сигнал"_cp1251, "Инв. сигнал"_cp1251};
// By HardwareMode: the UART's registers at the address above, a serial port's driver, a LIRC device.
const char* const kConnections[] = {"Порт по адресу"_cp1251, "Драйвер tty"_cp1251, "Устройство LIRC"_cp1251};

// The Language setting by the entry of its list: the locale's (no key), "ru", "en".
const char* const kLanguageNames[] = {"По системе"_cp1251, "Русский"_cp1251, "English"};
const char* const kLanguageValues[] = {"", "ru", "en"};

int language_entry(const char* value) {
  for (int i = 1; i < 3; ++i)
    if (strcasecmp(value, kLanguageValues[i]) == 0) return i;
  return 0;
}

template <int N>
void fill_list(Window& window, int id, const char* const (&entries)[N], std::int32_t selected) {
  for (const char* entry : entries) window.list_add(id, entry);
  window.list_select(id, selected);
}

void show_flag(Window& window, int id, std::uint8_t value) { window.set_checked(id, value != 0); }

std::uint8_t read_flag(Window& window, int id) { return window.is_checked(id) ? 1 : 0; }

std::int32_t read_number(Window& window, int id) {
  return static_cast<std::int32_t>(window.get_number(id));
}

void mark_address(Window& window, std::uint32_t address, bool is_number) {
  const bool com1 = is_number && address == kCom1Address;
  const bool com2 = is_number && address == kCom2Address;
  window.set_checked(sc::kCom1, com1);
  window.set_checked(sc::kCom2, com2);
  window.set_checked(sc::kOtherAddress, !com1 && !com2);
}

bool read_address(Window& window, std::uint32_t& address) {
  char text[256];
  window.get_text(sc::kAddress, text, sizeof text);
  return parse_hex_number(text, address);
}

void show_address(Window& window, std::int32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(address));
  window.set_text(sc::kAddress, text);
}

void choose_port(Window& window, std::int32_t address) {
  settings.Address = address;
  show_address(window, address);
}

// The device path is for the tty and LIRC choices only; its empty field
// names a device of the kind chosen.
void show_device_use(Window& window) {
  const int chosen = window.list_selection(sc::kConnection);
  window.set_enabled(sc::kDevicePath, chosen == MODE_TTY || chosen == MODE_LIRC);
  window.set_hint(sc::kDevicePath, chosen == MODE_TTY    ? "например, /dev/ttyS0 или /dev/ttyUSB0"_cp1251
                                   : chosen == MODE_LIRC ? "например, /dev/lirc0"_cp1251
                                                         : "");
}

// The field's text up to its first control character (a line break would
// start a line of its own in the settings file), without the spaces that
// loading the file would drop.
void read_device_path(Window& window) {
  window.get_text(sc::kDevicePath, settings.Device, sizeof settings.Device);
  char* end = settings.Device;
  while (static_cast<unsigned char>(*end) >= 0x20) ++end;
  *end = '\0';
  trim_spaces(settings.Device, sizeof settings.Device);
}

void store_and_save(Window& window) {
  std::uint32_t address = 0;
  if (read_address(window, address)) settings.Address = static_cast<std::int32_t>(address);
  settings.TD = window.list_selection(sc::kTd);
  settings.DTR = window.list_selection(sc::kDtr);
  settings.RTS = window.list_selection(sc::kRts);
  settings.RX = window.list_selection(sc::kRx);
  settings.NoFill = read_flag(window, sc::kNoFill);
  settings.DisableInterrupts = read_flag(window, sc::kDisableInterrupts);
  settings.FillerFreqMin = read_number(window, sc::kFillerFreqMin);
  settings.FillerFreqMax = read_number(window, sc::kFillerFreqMax);
  settings.BaudMin = read_number(window, sc::kBaudMin);
  settings.BaudMax = read_number(window, sc::kBaudMax);
  settings.PauseMin = read_number(window, sc::kPauseMin);
  settings.Adaptive = read_flag(window, sc::kAdaptive);
  settings.RC5 = read_flag(window, sc::kRc5);
  settings.FinalZeroes = read_flag(window, sc::kFinalZeroes);
  settings.Shortcut = read_flag(window, sc::kShortcut);
  settings.RLE = read_flag(window, sc::kRle);
  settings.RLE_Shortcut = read_flag(window, sc::kRleShortcut);
  settings.PrefixSuffix = read_flag(window, sc::kPrefixSuffix);
  settings.Mode = window.list_selection(sc::kConnection);
  read_device_path(window);
  settings.Protocols = read_flag(window, sc::kProtocols);
  // A language the list does not name (a key the user wrote) stays as it is
  // until another entry is chosen.
  const int language = window.list_selection(sc::kLanguage);
  if (language >= 0 && language != language_entry(settings.Language))
    bounded_copy(settings.Language, sizeof settings.Language, kLanguageValues[language], 3);
  compute_line_masks();
  window.close(sc::kOk);
  save_chosen_settings();
}

}  // namespace

bool parse_hex_number(const char* text, std::uint32_t& value) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  auto digit_of = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // "0x" counts as a prefix only when a digit follows; otherwise its "0" is the number.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_of(p[2]) >= 0) p += 2;
  if (digit_of(*p) < 0) return false;
  std::uint64_t number = 0;
  for (; digit_of(*p) >= 0; ++p)
    if (number <= 0xFFFFFFFFu) number = number * 16 + static_cast<std::uint64_t>(digit_of(*p));
  value = number > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(number);
  return true;
}

void SettingsDialogHandler::on_open(Window& window) {
  window.set_checked(sc::kCom1, true);
  fill_list(window, sc::kRx, kRxLines, settings.RX);
  window.list_add(sc::kTd, kLineModes[0]);
  window.list_select(sc::kTd, settings.TD);
  fill_list(window, sc::kDtr, kLineModes, settings.DTR);
  fill_list(window, sc::kRts, kLineModes, settings.RTS);
  show_flag(window, sc::kNoFill, settings.NoFill);
  show_flag(window, sc::kDisableInterrupts, settings.DisableInterrupts);
  window.set_number(sc::kFillerFreqMin, static_cast<std::uint32_t>(settings.FillerFreqMin));
  window.set_number(sc::kFillerFreqMax, static_cast<std::uint32_t>(settings.FillerFreqMax));
  window.set_number(sc::kBaudMin, static_cast<std::uint32_t>(settings.BaudMin));
  window.set_number(sc::kBaudMax, static_cast<std::uint32_t>(settings.BaudMax));
  window.set_number(sc::kPauseMin, static_cast<std::uint32_t>(settings.PauseMin));
  show_flag(window, sc::kAdaptive, settings.Adaptive);
  show_flag(window, sc::kRc5, settings.RC5);
  show_flag(window, sc::kFinalZeroes, settings.FinalZeroes);
  show_flag(window, sc::kShortcut, settings.Shortcut);
  show_flag(window, sc::kRle, settings.RLE);
  show_flag(window, sc::kRleShortcut, settings.RLE_Shortcut);
  show_flag(window, sc::kPrefixSuffix, settings.PrefixSuffix);
  show_address(window, settings.Address);
  mark_address(window, static_cast<std::uint32_t>(settings.Address), true);
  fill_list(window, sc::kConnection, kConnections, settings.Mode);
  window.set_text(sc::kDevicePath, settings.Device);
  show_device_use(window);
  show_flag(window, sc::kProtocols, settings.Protocols);
  fill_list(window, sc::kLanguage, kLanguageNames, language_entry(settings.Language));
}

void SettingsDialogHandler::on_command(Window& window, int id, Notification) {
  switch (id) {
    case sc::kOk:
      store_and_save(window);
      break;
    case sc::kCancel:
      window.close(sc::kCancel);
      break;
    case sc::kAddress: {
      std::uint32_t address = 0;
      const bool is_number = read_address(window, address);
      mark_address(window, address, is_number);
      break;
    }
    case sc::kCom1:
      choose_port(window, kCom1Address);
      break;
    case sc::kCom2:
      choose_port(window, kCom2Address);
      break;
    case sc::kConnection:
      show_device_use(window);
      break;
    default:
      break;
  }
}
