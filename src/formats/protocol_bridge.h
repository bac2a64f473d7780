// The protocol engine as the formats use it: parsed Flipper signals and the
// short Pronto forms are rendered from a protocol's parameters, and a button
// is recognised as a protocol for the parsed Flipper form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "signal/signal.h"

struct ProtocolValue {
  std::string name;  // a parameter letter of the protocol table: "D", "S", "F", "E", "M", ...
  std::int64_t value;
};

// A signal in the protocol table's words: a row and its parameters.
struct ProtocolSignal {
  std::string protocol;
  std::vector<ProtocolValue> values;
};

// Rows that other tools send but the protocol table does not hold, in the
// table's notation; render_protocol takes their names as it takes the table's.
// Kaseikyo's frame as every vendor sends it: the last byte the parity of the
// three before it, the vendor's parity nibble among them (the table's row
// sends a check nibble instead, which agrees only where that nibble is 0).
inline constexpr const char* kKaseikyoVendorParity = "Kaseikyo-parity";

// The signal of a row of the protocol table, or of the bridge's own rows, with the values given.
Status render_protocol(const ProtocolSignal& signal, Signal& out);

// The protocol and parameters that fit every bit of signal; false when none does.
bool recognise_protocol(const Signal& signal, ProtocolSignal& out);

// The value of parameter name among values, or fallback.
std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback);
