#include "formats/protocol_bridge.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "irp/irp_model.h"
#include "irp/irp_render.h"
#include "irp/irp_walk.h"
#include "irp/protocol_engine.h"

namespace {

struct BridgeRow {
  const char* name;
  const char* irp;
};

constexpr BridgeRow kBridgeRows[] = {
    {kKaseikyoVendorParity,
     "{37k,432}<1,-1|1,-3>(8,-4,M:8,N:8,X:4,D:4,S:8,F:8,P:8,1,-173)* "
     "{X=((M^N)::4)^(M^N), P=((X&15)|(D*16))^S^F}[D:0..15,S:0..255,F:0..255,M:0..255,N:0..255]"},
};

struct ParsedRow {
  irp::Protocol protocol;
  irp::Sections sections;
  bool usable = false;
};

// Each bridge row parsed once; the texts are constants that the tests parse.
const ParsedRow* bridge_row(std::string_view name) {
  static const auto rows = [] {
    std::vector<ParsedRow> parsed(std::size(kBridgeRows));
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      Result<irp::Protocol> protocol = irp::parse_irp(kBridgeRows[i].irp);
      if (!protocol) continue;
      Result<irp::Sections> sections = irp::split_sections(*protocol);
      parsed[i].protocol = std::move(*protocol);
      if (!sections) continue;
      parsed[i].sections = std::move(*sections);
      parsed[i].usable = true;
    }
    return parsed;
  }();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (name == kBridgeRows[i].name) return rows[i].usable ? &rows[i] : nullptr;
  return nullptr;
}

Status render_bridge_row(const ParsedRow& row, const ProtocolSignal& signal, Signal& out) {
  signal_clear(out);
  irp::Values values{};
  for (const ProtocolValue& given : signal.values) {
    bool found = false;
    for (int v : row.protocol.parameters) {
      const irp::Variable& parameter = row.protocol.variables[static_cast<std::size_t>(v)];
      if (parameter.name != given.name) continue;
      if (given.value < parameter.min || given.value > parameter.max)
        return fail(ErrorKind::BadInput,
                    signal.protocol + ": " + given.name + "=" + std::to_string(given.value) + " is out of range");
      irp::set_value(values, v, given.value);
      found = true;
    }
    if (!found) return fail(ErrorKind::BadInput, signal.protocol + " has no parameter " + given.name);
  }
  for (int v : row.protocol.parameters)
    if (!irp::is_known(values, v))
      return fail(ErrorKind::BadInput,
                  signal.protocol + " needs " + row.protocol.variables[static_cast<std::size_t>(v)].name);
  Status rendered = irp::render_section(row.protocol, row.sections.intro, irp::Mode::Intro, values, out.intro);
  if (rendered) rendered = irp::render_section(row.protocol, row.sections.repeat, irp::Mode::Repeat, values, out.repeat);
  if (!rendered) return fail(ErrorKind::BadInput, signal.protocol + ": " + rendered.message());
  out.carrier_hz = row.protocol.carrier_hz;
  out.duty = row.protocol.duty;
  return {};
}

}  // namespace

std::int64_t protocol_value(const std::vector<ProtocolValue>& values, std::string_view name, std::int64_t fallback) {
  for (const ProtocolValue& value : values)
    if (value.name == name) return value.value;
  return fallback;
}

Status render_protocol(const ProtocolSignal& signal, Signal& out) {
  if (const ParsedRow* row = bridge_row(signal.protocol)) return render_bridge_row(*row, signal, out);
  ProtocolParameters given{};
  for (const ProtocolValue& value : signal.values) {
    if (given.count == kMaxProtocolParameters || value.name.size() >= sizeof given.items[0].name)
      return fail(ErrorKind::BadInput, "too many parameters for " + signal.protocol);
    ProtocolParameter& item = given.items[given.count++];
    std::memcpy(item.name, value.name.c_str(), value.name.size() + 1);
    item.value = value.value;
  }
  return encode_protocol(signal.protocol, given, out);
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
