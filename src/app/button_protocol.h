// The protocol a button of the remote sends: its code laid out as the play
// command sends it, at the remote's Filler and DataClock, and decoded.
#pragma once

#include <cstddef>

#include "irp/protocol_engine.h"
#include "signal/signal.h"
#include "model/remote.h"
#include "windowing/window.h"

// Room for "protocol: " and the longest decoding of the table.
inline constexpr std::size_t kProtocolTextSize = 160;

// code is a button code of remote, whose Prefix and Suffix are folded into
// it. Its repeat code, where it has one, is what the remote sends after the
// first frame while the button is held. False (out.protocol nullptr) when no
// protocol fits or the code sends nothing. Works in static storage: for the
// user-interface thread (or a program's one thread).
bool decode_button_code(const Remote& remote, const char* code, ProtocolDecoding& out);

// The code laid out as the play command sends it, before it is decoded; false
// when it sends nothing. The same static storage.
struct Signal;
bool button_code_signal(const Remote& remote, const char* code, Signal& out);

// The same as text: "NEC1 D=4 F=8" or "unknown".
void describe_button_code(const Remote& remote, const char* code, char* text, std::size_t size);

// The code's signal as the play command sends it; false when it sends nothing.
bool button_code_signal(const Remote& remote, const char* code, Signal& out);

// The same as text, and where no protocol fits, what the code sends in a few
// words: "unknown: pulse distance, 40 bits, lsb 78 56 34 12 01".
void describe_button_code_briefly(Window& window, const char* code, char* text, std::size_t size);

// The same for the remote that window's fields hold.
bool decode_button_code(Window& window, const char* code, ProtocolDecoding& out);
void describe_button_code(Window& window, const char* code, char* text, std::size_t size);
