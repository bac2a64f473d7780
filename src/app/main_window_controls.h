// The main window's controls by number, and the window itself: the one dialog
// whose fields hold the remote being worked on. Only the app reads them; the
// subsystems get the remote as a value.
#pragma once

#include "model/activity_log.h"
#include "windowing/window.h"

// The main window, registered when it opens, null before. Header-only, so that
// whoever registers it needs nothing of the app's library.
inline Window* main_window = nullptr;

// Control numbers of the main window (dialog 130).
namespace control {
inline constexpr int kClose = 2;
inline constexpr int kRead = 1002;           // "Считать с пульта"
inline constexpr int kDeviceClass = 1003;    // Class
inline constexpr int kAbout = 1004;
inline constexpr int kButtonList = 1014;
inline constexpr int kManufacturer = 1015;   // Manufacturer
inline constexpr int kModel = 1016;          // Model
inline constexpr int kButtonCode = 1017;     // code of the current button
inline constexpr int kDelete = 1018;
inline constexpr int kAdd = 1019;
inline constexpr int kRename = 1020;
inline constexpr int kSetCode = 1022;
inline constexpr int kSaveAs = 1023;
inline constexpr int kFiller = 1024;         // carrier frequency, Hz
inline constexpr int kDataClock = 1025;      // bit rate, bit/s
inline constexpr int kLoad = 1026;
inline constexpr int kLog = 1027;            // the ActivityLog
inline constexpr int kComment = 1028;        // Comment
inline constexpr int kRepeatCode = 1029;     // RepeatCode
inline constexpr int kReadAgain = 1030;      // no action
inline constexpr int kSettings = 1031;
inline constexpr int kPlay = 1032;
inline constexpr int kPrefix = 1033;         // Prefix
inline constexpr int kOptimize = 1034;
inline constexpr int kSuffix = 1035;         // Suffix
inline constexpr int kPacketCount = 1043;    // Repeat: copies that playback sends
inline constexpr int kButtonName = 1051;     // name of the current button
inline constexpr int kSignal = 1070;         // "Сигнал": the signal window
inline constexpr int kProtocol = 1060;       // the protocol the current code sends
inline constexpr int kAddFromProtocol = 1061;  // opens the dialog that makes a button from a protocol
}  // namespace control

// Makes window the main window (null: none) and its log pane the ActivityLog.
inline void register_main_window(Window* window) {
  static WindowLog log(main_window, control::kLog);
  main_window = window;
  set_log_sink(&log);
}
