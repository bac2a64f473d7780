// What an MQTT (or later a web) client asks to send, read from the JSON that
// Tasmota's infrared bridges accept on their IRsend command:
//   {"Protocol":"NEC","Bits":32,"Data":"0x20DF10EF"}     Tasmota's protocol names and data
//   {"Protocol":"RC6","D":4,"F":12}                      a protocol of the table, its parameters by name
//   {"Raw":[9000,4500,560,...],"Frequency":38000}         marks and spaces in microseconds
//   "38000,9000,4500,560,..."                             Tasmota's raw text: frequency, then the durations
//   {"Remote":"tv","Button":"Power"}                      a loaded button
// each with "Repeat":N for N more frames; and a received press as the
// IrReceived record that Tasmota publishes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "irp/protocol_engine.h"

// The longest payload read, and the most raw durations in one.
inline constexpr std::size_t kMaxIrSendPayload = 64 * 1024;
inline constexpr std::size_t kMaxRawDurations = 4096;
// The most repeats one request may ask for.
inline constexpr int kMaxIrSendRepeats = 600;

enum class IrSendKind { Protocol, Raw, Button };

struct IrSendRequest {
  IrSendKind kind = IrSendKind::Protocol;
  std::string protocol;  // Protocol: the table's name
  ProtocolParameters parameters{};
  std::vector<std::uint32_t> raw_us;  // Raw
  double carrier_hz = 0;
  std::string remote;  // Button
  std::string button;
  int repeats = 0;
};

// The request a payload asks for; an error with a one-line message naming
// the field otherwise. Allocates a bounded amount: the payload is refused
// beyond kMaxIrSendPayload.
Result<IrSendRequest> read_irsend_json(std::string_view payload);

// A decoded press in Tasmota's words where Tasmota has them (NEC, SONY, RC5,
// SAMSUNG, with their Bits and Data), else the table's protocol with its
// parameters packed as Data; the parameters also by name.
struct TasmotaForm {
  std::string protocol;
  int bits;
  std::uint64_t data;
};
TasmotaForm tasmota_form(const ProtocolDecoding& decoding);

// {"IrReceived":{...}} for a press: its protocol, bits, data and parameters
// (or "Protocol":"UNKNOWN" with its marks), the matching button and the repeat.
std::string irreceived_json(const ProtocolDecoding& decoding, unsigned marks, const std::string* remote,
                            const std::string* button, int repeat);
