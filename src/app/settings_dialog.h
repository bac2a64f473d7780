// The settings dialog (131): edits the one Settings record; OK stores it,
// recomputes the line masks and rewrites the settings file.
#pragma once

#include <cstdint>

#include "windowing/window.h"

class SettingsDialogHandler final : public DialogHandler {
 public:
  void on_open(Window& window) override;
  void on_command(Window& window, int id, Notification notification) override;
};

// Reads text as the "%x" conversion does: leading blanks, an optional 0x or 0X,
// then hexadecimal digits of either case up to the first other character.
// False when no digit is there; a value beyond 32 bits reads as 0xFFFFFFFF.
bool parse_hex_number(const char* text, std::uint32_t& value);
