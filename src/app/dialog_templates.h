// The program's dialogs as constant data: the main window (130), the settings
// dialog (131), the About box (103), the simulator's virtual remote window and
// the signal window.
// Controls are listed in tab order; the backends lay them out from these.
#pragma once

#include "windowing/dialog_template.h"

inline constexpr int kMainWindowDialogId = 130;
inline constexpr int kSettingsDialogId = 131;
inline constexpr int kAboutDialogId = 103;
inline constexpr int kVirtualRemoteDialogId = 140;
inline constexpr int kRemoteChoiceDialogId = 141;
inline constexpr int kSignalDialogId = 150;
inline constexpr int kProtocolButtonDialogId = 142;

// The program's icon, drawn in the About box; register_program_icon()
// (app/program_icon.h) makes it known to the backends.
inline constexpr int kProgramIconId = 107;

extern const DialogTemplate kMainWindowTemplate;
extern const DialogTemplate kSettingsTemplate;
extern const DialogTemplate kAboutTemplate;
extern const DialogTemplate kVirtualRemoteTemplate;
extern const DialogTemplate kRemoteChoiceTemplate;  // which remote of a file to import
extern const DialogTemplate kSignalTemplate;
extern const DialogTemplate kProtocolButtonTemplate;

// Control numbers of the settings dialog (131).
namespace settings_control {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAddress = 1003;            // Address, hexadecimal
inline constexpr int kFillerFreqMin = 1015;
inline constexpr int kFillerFreqMax = 1016;
inline constexpr int kBaudMin = 1017;
inline constexpr int kBaudMax = 1018;
inline constexpr int kCom1 = 1028;
inline constexpr int kCom2 = 1029;
inline constexpr int kOtherAddress = 1030;       // "Другой:"
inline constexpr int kNoFill = 1036;
inline constexpr int kTd = 1037;
inline constexpr int kRts = 1040;
inline constexpr int kDtr = 1041;
inline constexpr int kRx = 1042;
inline constexpr int kDisableInterrupts = 1044;
inline constexpr int kPauseMin = 1045;
inline constexpr int kRc5 = 1046;
inline constexpr int kShortcut = 1047;
inline constexpr int kRle = 1048;
inline constexpr int kPrefixSuffix = 1049;
inline constexpr int kRleShortcut = 1050;
inline constexpr int kFinalZeroes = 1051;
inline constexpr int kAdaptive = 1052;           // the adaptive analysis
inline constexpr int kConnection = 1060;         // Mode: the port's registers, a tty driver, a LIRC device
inline constexpr int kDevicePath = 1061;         // Device
inline constexpr int kProtocols = 1062;          // Protocols: the window names a button's protocol
inline constexpr int kLanguage = 1063;           // Language: the locale's, Russian or English
}  // namespace settings_control

// Control numbers of the virtual remote window.
namespace remote_control {
inline constexpr int kButtons = 1101;     // which signal the virtual remote holds
inline constexpr int kLedMarks = 1102;    // what the virtual LED sent last: marks
inline constexpr int kLedLength = 1103;   // ... and total length
inline constexpr int kRefresh = 1104;     // reads the LED again
inline constexpr int kLedProtocol = 1105;  // ... and the protocol it sent
}  // namespace remote_control

// Control numbers of the remote choice dialog.
namespace choice_control {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kRemotes = 1201;  // the remotes of the file
}  // namespace choice_control
// Control numbers of the signal window.
namespace signal_control {
inline constexpr int kView = 1201;         // the signal view fills this label's room
inline constexpr int kSummary = 1202;      // the button, its carrier and clock, the capture
inline constexpr int kCodeCheck = 1203;    // how the code compares with the capture
inline constexpr int kReplayCheck = 1204;  // how what the LED sent compares
inline constexpr int kWhole = 1205;        // shows all of it
inline constexpr int kOpening = 1206;      // back to the key frame
inline constexpr int kZoomIn = 1207;
inline constexpr int kZoomOut = 1208;
}  // namespace signal_control
// Control numbers of the dialog that makes a button from a protocol.
namespace protocol_control {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kProtocol = 1201;  // drop-down list of the table's protocols
inline constexpr int kHint = 1202;      // the parameters' ranges
inline constexpr int kName = 1203;
inline constexpr int kMessage = 1204;   // why the button could not be made
inline constexpr int kParameterSlots = 16;          // the most parameters a protocol has (kMaxProtocolParameters)
inline constexpr int kFirstParameterName = 1210;   // label of slot i: 1210 + i
inline constexpr int kFirstParameterValue = 1240;  // its field: 1240 + i
}  // namespace protocol_control
