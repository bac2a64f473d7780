// Broadlink's infrared packet, as Home Assistant's remote.send_command and
// python-broadlink exchange it (base64, or hexadecimal), and SmartIR files
// keep it: 0x26, a repeat count, the length of the timings in bytes (little
// endian), then every mark and space in ticks of 269/8192 ms, one byte each,
// or 0x00 and two bytes (big endian) for 256 ticks or more.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "signal/signal.h"

// One tick of a Broadlink packet, in microseconds (about 32.84).
inline constexpr double kBroadlinkTickUs = 269.0 * 1000.0 / 8192.0;

enum class BroadlinkText { Base64, Hex };

// The packet of one press of signal (its intro and, where it differs, one
// repeat), with the pause after it, as base64 or lowercase hexadecimal.
Result<std::string> broadlink_encode(const Signal& signal, BroadlinkText text = BroadlinkText::Base64);

// Reads a packet given as base64 (with or without padding, "b64:" before it
// or not) or as hexadecimal into out at 38 kHz (the packet holds no carrier).
// An Error names what is wrong: not a packet, a radio packet, cut short.
Status broadlink_decode(std::string_view code, Signal& out);
