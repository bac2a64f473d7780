#include "formats/protocol_bridge.h"

#include <cstring>

#include "irp/protocol_engine.h"

std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback) {
  for (const ProtocolValue& value : values)
    if (value.name == name) return value.value;
  return fallback;
}

bool render_protocol(std::string_view protocol, const std::vector<ProtocolValue>& values, Signal& out,
                     std::string& error) {
  ProtocolParameters given{};
  for (const ProtocolValue& value : values) {
    if (given.count == kMaxProtocolParameters || value.name.size() >= sizeof given.items[0].name) {
      error = "too many parameters for " + std::string(protocol);
      return false;
    }
    ProtocolParameter& item = given.items[given.count++];
    std::memcpy(item.name, value.name.c_str(), value.name.size() + 1);
    item.value = value.value;
  }
  return encode_protocol(protocol, given, out, error);
}

bool recognise_protocol(const Signal& signal, std::string& protocol, std::vector<ProtocolValue>& values) {
  ProtocolDecoding decoding{};
  if (!decode_signal(signal, decoding) || decoding.protocol == nullptr) return false;
  protocol = decoding.protocol;
  values.clear();
  for (int i = 0; i < decoding.parameters.count; ++i)
    values.push_back({decoding.parameters.items[i].name, decoding.parameters.items[i].value});
  return true;
}
