#include "formats/protocol_bridge.h"

#include <cstring>

#include "irp/protocol_engine.h"

std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback) {
  for (const ProtocolValue& value : values)
    if (value.name == name) return value.value;
  return fallback;
}

bool render_protocol(const ProtocolSignal& signal, Signal& out, std::string& error) {
  ProtocolParameters given{};
  for (const ProtocolValue& value : signal.values) {
    if (given.count == kMaxProtocolParameters || value.name.size() >= sizeof given.items[0].name) {
      error = "too many parameters for " + signal.protocol;
      return false;
    }
    ProtocolParameter& item = given.items[given.count++];
    std::memcpy(item.name, value.name.c_str(), value.name.size() + 1);
    item.value = value.value;
  }
  return encode_protocol(signal.protocol, given, out, error);
}

bool recognise_protocol(const Signal& signal, ProtocolSignal& out) {
  ProtocolDecoding decoding{};
  if (!decode_signal(signal, decoding) || decoding.protocol == nullptr) return false;
  out.protocol = decoding.protocol;
  out.values.clear();
  for (int i = 0; i < decoding.parameters.count; ++i)
    out.values.push_back({decoding.parameters.items[i].name, decoding.parameters.items[i].value});
  return true;
}
