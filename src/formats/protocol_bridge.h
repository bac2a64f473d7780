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

// The signal of protocol (a name of the protocol table) with the values given.
bool render_protocol(std::string_view protocol, const std::vector<ProtocolValue>& values, Signal& out,
                     std::string& error);

// The protocol and parameters that fit every bit of signal; false when none does.
bool recognise_protocol(const Signal& signal, std::string& protocol, std::vector<ProtocolValue>& values);

// The value of parameter name among values, or fallback.
std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback);
