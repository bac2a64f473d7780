// The protocol engine as the formats use it: parsed Flipper signals and the
// short Pronto forms are rendered from a protocol's parameters, and a button
// is recognised as a protocol for the parsed Flipper form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The signal of a row of the protocol table with the values given.
bool render_protocol(const ProtocolSignal& signal, Signal& out, std::string& error);

// The protocol and parameters that fit every bit of signal; false when none does.
bool recognise_protocol(const Signal& signal, ProtocolSignal& out);

// The value of parameter name among values, or fallback.
std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback);
