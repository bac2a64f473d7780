// A button made from a protocol and its parameters instead of from a remote:
// its code is what the protocol sends first, as bits at the remote's DataClock.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "irp/protocol_engine.h"
#include "model/remote.h"
#include "windowing/window.h"

// Adds the button called name (code page 1251) to remote. A remote without
// buttons takes the protocol's carrier as Filler, a DataClock whose unit
// expresses the protocol's durations exactly, the frames the protocol repeats
// as its repeat code and, where it has none, 5 as packet count; a remote with buttons keeps its Filler and
// DataClock when every duration fits them. An Error with a one-line message
// (nothing changed) when the protocol or a parameter is wrong, the durations
// do not fit the remote's DataClock (naming both clocks), the code would not
// fit or the table is full.
Status add_protocol_button(Remote& remote, const char* name, std::string_view protocol,
                           const ProtocolParameters& given);

// The same for the remote that window (the registered main window) holds,
// then the list shown with the new button selected; false with the message.
bool add_protocol_button(Window& window, const char* name, std::string_view protocol,
                         const ProtocolParameters& given, std::string& error);
