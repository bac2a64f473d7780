// A button made from a protocol and its parameters instead of from a remote:
// its code is what the protocol sends first, as bits at the remote's DataClock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "irp/protocol_engine.h"
#include "model/remote.h"
#include "windowing/window.h"

// Adds the button called name (code page 1251) to remote. A remote without
// buttons takes the protocol's carrier as Filler, a DataClock whose unit
// expresses the protocol's durations exactly, the frames the protocol repeats
// as its repeat code and, where it has none, 5 as packet count (1 for a
// protocol that sends its press once); a remote with buttons keeps its Filler and
// DataClock when every duration fits them. The code must read back as the
// protocol, or for a protocol the engine builds from only, send its marks and
// spaces within max(10 %, 50 us) each. An Error with a one-line message
// (nothing changed) when the protocol or a parameter is wrong, the durations
// do not fit the remote's DataClock (naming both clocks), the code would not
// fit or the table is full.
Status add_protocol_button(Remote& remote, const char* name, std::string_view protocol,
                           const ProtocolParameters& given);

// The same for the marks and spaces an IRP text sends (such as the generic
// line of a frame no protocol explains), without parameters; the code must
// send each duration within max(10 %, 50 us).
Status add_irp_button(Remote& remote, const char* name, std::string_view irp_text);

struct Signal;

// What a button made from a signal must read back as, when its code is laid
// out as the play command sends it.
struct SignalCheck {
  std::string what;        // the signal as messages name it: "NEC1 D=4 F=8"
  double own_unit_us = 0;  // the unit its durations are whole multiples of; 0 when none is known
  // The code alone (with_repeat false) or with the remote's repeat code reads as what was asked.
  std::function<bool(const Signal& played, bool with_repeat)> reads_as_asked;
  // What it reads as instead, for the message.
  std::function<std::string(const Signal& played)> read_as;
  // The copies the play command sends, for a remote without buttons and without a packet count.
  const char* packet_count = "5";
  // The signal is sent once per press: the check reads one copy of the code, not the copies that follow.
  bool sent_once = false;
  // A signal longer than a code text may be kept in the notation's compact long
  // form, which the play command expands whole with the adaptive analysis on.
  bool long_code = false;
};

// The same for any signal: its code is what the signal sends first, and the
// check decides whether the code sends what was asked.
Status add_signal_button(Remote& remote, const char* name, const Signal& signal, const SignalCheck& check);

// A button that add makes in the remote that window (the registered main
// window) holds, then the list shown with the new button selected; add's
// Error (nothing changed) when it fails.
Status add_window_button(Window& window, const char* name, const std::function<Status(Remote&)>& add);

// add_protocol_button for the remote that window holds.
Status add_protocol_button(Window& window, const char* name, std::string_view protocol,
                           const ProtocolParameters& given);
