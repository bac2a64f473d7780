// The one configuration record. Every field bears the name of its key in
// vantrel.ini; all are 0 and HotButtons empty until the settings file is read.
#pragma once

#include <cstdint>

// The modem-status input that carries the receiver's output.
enum RxLine : std::int32_t { RX_DCD = 0, RX_DSR = 1, RX_CTS = 2, RX_RI = 3 };

// What an output line of the port does.
enum LineMode : std::int32_t {
  LINE_MINUS_12 = 0,         // held de-asserted
  LINE_PLUS_12 = 1,          // held asserted
  LINE_SIGNAL = 2,           // rests de-asserted, switched by the signal
  LINE_INVERTED_SIGNAL = 3,  // rests asserted, switched by the signal
};

// How the program reaches the adapter: the UART's registers at Address, the
// serial port's lines through its tty driver, or a LIRC infrared device (both at Device).
enum HardwareMode : std::int32_t { MODE_COM = 0, MODE_TTY = 1, MODE_LIRC = 2 };

// Bytes of the device path, terminator included: as long as a settings value.
inline constexpr int kDevicePathSize = 1024;

inline constexpr int kHotButtonCapacity = 512;
inline constexpr int kHotButtonSize = 64;  // bytes of a name slot, terminator included
inline constexpr int kLanguageSize = 16;   // bytes of the Language text, terminator included
inline constexpr int kAskToSaveSize = 8;   // bytes of the AskToSave text, terminator included

struct HotButtonList {
  std::int32_t count;
  char names[kHotButtonCapacity][kHotButtonSize];
};

struct Settings {
  std::int32_t Mode;              // a HardwareMode
  char Device[kDevicePathSize];   // the tty or LIRC device, such as /dev/ttyS0; empty for none
  std::int32_t Address;  // I/O base of the UART
  std::int32_t RX;       // an RxLine
  std::int32_t TD;       // a LineMode; shown and saved, acted on by nothing
  std::int32_t DTR;      // a LineMode
  std::int32_t RTS;      // a LineMode
  std::uint8_t TxInverted;
  std::uint8_t NoFill;
  std::uint8_t DisableInterrupts;
  std::int32_t CPUspeed;  // samples per second of the last stored capture
  // "ru" or "en" chooses the interface language; empty (no such key) leaves it
  // to the locale. Written back only when set, so a file without it stays so.
  char Language[kLanguageSize];
  // "0" lets Close, Load file and quitting give up unsaved changes without a
  // question; empty (no such key) or anything else asks. A text, so that it is
  // written back only into a file that has it.
  char AskToSave[kAskToSaveSize];
  std::int32_t FillerFreqMin;
  std::int32_t FillerFreqMax;
  std::int32_t BaudMin;
  std::int32_t BaudMax;
  std::int32_t PauseMin;  // bit times of "0" before a "1" that starts a packet
  std::uint8_t Adaptive;  // the adaptive analysis; 0 (or the key missing) keeps the plain one
  std::uint8_t Protocols;  // the window names the protocol a learned or selected button sends
  std::uint8_t RC5;
  std::uint8_t FinalZeroes;
  std::uint8_t Shortcut;
  std::uint8_t RLE;
  std::uint8_t RLE_Shortcut;  // shown and saved, read by no optimiser step
  std::uint8_t PrefixSuffix;
  HotButtonList HotButtons;
};

extern Settings settings;

// Back to the start values (all 0, no HotButtons); for program start and tests.
void reset_settings();
