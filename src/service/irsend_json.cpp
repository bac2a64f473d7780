#include "service/irsend_json.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr double kDefaultRawCarrierHz = 38000;
constexpr std::uint32_t kMaxCarrierHz = 1000000;

Error bad(std::string message) { return fail(ErrorKind::BadInput, std::move(message)); }

std::uint32_t reversed(std::uint64_t value, int bits) {
  std::uint32_t out = 0;
  for (int i = 0; i < bits; ++i) out |= static_cast<std::uint32_t>((value >> i) & 1u) << (bits - 1 - i);
  return out;
}

void put(ProtocolParameters& parameters, const char* name, std::int64_t value) {
  ProtocolParameter& item = parameters.items[parameters.count++];
  std::memset(item.name, 0, sizeof item.name);
  std::memcpy(item.name, name, std::min(std::strlen(name), sizeof item.name - 1));
  item.value = value;
}

std::int64_t value_of(const ProtocolDecoding& decoding, const char* name, std::int64_t fallback) {
  for (int i = 0; i < decoding.parameters.count && i < kMaxProtocolParameters; ++i)
    if (std::strcmp(decoding.parameters.items[i].name, name) == 0) return decoding.parameters.items[i].value;
  return fallback;
}

bool same(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Tasmota's data as the table's parameters: its protocols send the bits of
// Data first bit first, the table's rows read each field low bit first.
Status from_tasmota(std::string_view protocol, int bits, std::uint64_t data, IrSendRequest& out) {
  if (same(protocol, "NEC") || same(protocol, "SAMSUNG")) {
    if (bits != 32) return bad("Bits: " + std::string(protocol) + " sends 32");
    const std::uint32_t d = reversed(data >> 24, 8), s = reversed(data >> 16, 8), f = reversed(data >> 8, 8),
                        e = reversed(data, 8);
    if (same(protocol, "SAMSUNG")) {
      out.protocol = "NECx2";
      put(out.parameters, "D", d);
      put(out.parameters, "S", s);
      put(out.parameters, "F", f);
    } else if (e == (~f & 0xffu)) {
      out.protocol = "NEC1";
      put(out.parameters, "D", d);
      put(out.parameters, "S", s);
      put(out.parameters, "F", f);
    } else {
      out.protocol = "NEC-f16";
      put(out.parameters, "D", d);
      put(out.parameters, "S", s);
      put(out.parameters, "F", f);
      put(out.parameters, "E", e);
    }
    return {};
  }
  if (same(protocol, "SONY")) {
    if (bits != 12 && bits != 15 && bits != 20) return bad("Bits: SONY sends 12, 15 or 20");
    const std::uint32_t v = reversed(data, bits);
    out.protocol = bits == 12 ? "Sony12" : bits == 15 ? "Sony15" : "Sony20";
    put(out.parameters, "D", (v >> 7) & (bits == 15 ? 0xff : 0x1f));
    if (bits == 20) put(out.parameters, "S", (v >> 12) & 0xff);
    put(out.parameters, "F", v & 0x7f);
    return {};
  }
  if (same(protocol, "RC5")) {
    if (bits != 12) return bad("Bits: RC5 sends 12");
    out.protocol = "RC5";
    put(out.parameters, "D", (data >> 6) & 0x1f);
    put(out.parameters, "F", data & 0x3f);
    put(out.parameters, "T", (data >> 11) & 1);
    return {};
  }
  return bad("Protocol: \"" + std::string(protocol) + "\" is neither one of Tasmota's NEC, SONY, RC5, SAMSUNG "
             "with Bits and Data nor a protocol of the table with its parameters");
}

Result<std::uint64_t> read_data(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (!value.is_string()) return bad("Data: a number or a hex string such as \"0x20DF10EF\"");
  const std::string text = value.get<std::string>();
  std::size_t at = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
  if (at == text.size() || text.size() - at > 16) return bad("Data: \"" + text + "\" is not 1 to 16 hex digits");
  std::uint64_t data = 0;
  for (; at < text.size(); ++at) {
    if (!std::isxdigit(static_cast<unsigned char>(text[at]))) return bad("Data: \"" + text + "\" is not hex");
    data = data * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(text[at]))
                                                      ? text[at] - '0'
                                                      : std::tolower(static_cast<unsigned char>(text[at])) - 'a' + 10);
  }
  return data;
}

Status read_raw_durations(const json& list, IrSendRequest& out) {
  if (!list.is_array() || list.empty()) return bad("Raw: a list of durations in microseconds");
  if (list.size() > kMaxRawDurations) return bad("Raw: more than " + std::to_string(kMaxRawDurations) + " durations");
  for (const json& item : list) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() == 0 || item.get<std::uint64_t>() > 10000000)
      return bad("Raw: every duration is a whole number of microseconds, 1 to 10000000");
    out.raw_us.push_back(static_cast<std::uint32_t>(item.get<std::uint64_t>()));
  }
  return {};
}

// A field of the payload as an error quotes it: on one line, and not too long to read.
std::string quoted_field(std::string_view field) {
  std::string out;
  for (char c : field.substr(0, 24)) out.push_back(static_cast<unsigned char>(c) < ' ' || c == 127 ? '?' : c);
  if (field.size() > 24) out += "...";
  return "\"" + out + "\"";
}

// "FREQ,D1,D2,...": Tasmota's raw form; a frequency of 0 is 38 kHz.
Result<IrSendRequest> read_raw_text(std::string_view text) {
  IrSendRequest out;
  out.kind = IrSendKind::Raw;
  std::size_t at = 0;
  bool first = true;
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(at, end - at);
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) field.remove_prefix(1);
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back()))) field.remove_suffix(1);
    if (field.empty() || field.size() > 8) return bad("raw text: " + quoted_field(field) + " is not a duration");
    std::uint32_t value = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return bad("raw text: " + quoted_field(field) + " is not a whole number");
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (first) {
      if (value > kMaxCarrierHz) return bad("raw text: the frequency " + std::string(field) + " Hz is above 1000000");
      out.carrier_hz = value == 0 ? kDefaultRawCarrierHz : value;
      first = false;
    } else {
      if (value == 0) return bad("raw text: a duration of 0");
      if (out.raw_us.size() >= kMaxRawDurations) return bad("raw text: too many durations");
      out.raw_us.push_back(value);
    }
    at = end + 1;
  }
  if (out.raw_us.empty()) return bad("raw text: a frequency and then the durations, \"38000,9000,4500,...\"");
  return out;
}

}  // namespace

Result<IrSendRequest> read_irsend_json(std::string_view payload) {
  if (payload.size() > kMaxIrSendPayload) return bad("payload longer than " + std::to_string(kMaxIrSendPayload) + " bytes");
  std::size_t first = 0;
  while (first < payload.size() && std::isspace(static_cast<unsigned char>(payload[first]))) ++first;
  if (first < payload.size() && std::isdigit(static_cast<unsigned char>(payload[first])))
    return read_raw_text(payload.substr(first));
  const json document = json::parse(payload.begin(), payload.end(), nullptr, false);
  if (document.is_discarded()) return bad("not JSON");
  if (!document.is_object()) return bad("not a JSON object");
  IrSendRequest out;
  // Keys are read without regard to case, as Tasmota does.
  auto field = [&](const char* name) -> const json* {
    for (auto it = document.begin(); it != document.end(); ++it)
      if (same(it.key(), name)) return &it.value();
    return nullptr;
  };
  if (const json* repeat = field("Repeat")) {
    if (!repeat->is_number_unsigned() || repeat->get<std::uint64_t>() > kMaxIrSendRepeats)
      return bad("Repeat: a whole number, 0 to " + std::to_string(kMaxIrSendRepeats));
    out.repeats = static_cast<int>(repeat->get<std::uint64_t>());
  }
  // Count: the frames in all, as the command line's --count says it (Repeat: the frames after the first).
  if (const json* count = field("Count")) {
    if (field("Repeat") != nullptr) return bad("Count and Repeat: one or the other");
    if (!count->is_number_unsigned() || count->get<std::uint64_t>() < 1 ||
        count->get<std::uint64_t>() > kMaxIrSendRepeats + 1)
      return bad("Count: a whole number, 1 to " + std::to_string(kMaxIrSendRepeats + 1));
    out.repeats = static_cast<int>(count->get<std::uint64_t>()) - 1;
  }
  const json* remote = field("Remote");
  const json* button = field("Button");
  if (remote != nullptr || button != nullptr) {
    if (remote == nullptr || button == nullptr || !remote->is_string() || !button->is_string())
      return bad("Remote and Button: both, as names");
    out.kind = IrSendKind::Button;
    out.remote = remote->get<std::string>();
    out.button = button->get<std::string>();
    return out;
  }
  if (const json* raw = field("Raw")) {
    out.kind = IrSendKind::Raw;
    if (Status read = read_raw_durations(*raw, out); !read) return read.error();
    out.carrier_hz = kDefaultRawCarrierHz;
    const json* frequency = field("Frequency") != nullptr ? field("Frequency") : field("Freq");
    if (frequency != nullptr) {
      if (!frequency->is_number() || frequency->get<double>() < 0 || frequency->get<double>() > kMaxCarrierHz)
        return bad("Frequency: in Hz, 0 (unmodulated) to 1000000");
      out.carrier_hz = frequency->get<double>();
    }
    return out;
  }
  const json* protocol = field("Protocol");
  if (protocol == nullptr || !protocol->is_string()) return bad("Protocol: missing (or give Raw, or Remote and Button)");
  const std::string name = protocol->get<std::string>();
  out.kind = IrSendKind::Protocol;
  const json* data = field("Data");
  if (data != nullptr) {
    const json* bits = field("Bits");
    if (bits == nullptr || !bits->is_number_unsigned() || bits->get<std::uint64_t>() > 64)
      return bad("Bits: the number of bits of Data");
    Result<std::uint64_t> value = read_data(*data);
    if (!value) return value.error();
    if (Status mapped = from_tasmota(name, static_cast<int>(bits->get<std::uint64_t>()), *value, out); !mapped)
      return mapped.error();
    return out;
  }
  ProtocolParameterInfo info[kMaxProtocolParameters];
  const int count = protocol_parameters(name, info, kMaxProtocolParameters);
  if (count < 0) return bad("Protocol: " + quoted_field(name) + " is not a protocol of the table (and there is no Data)");
  out.protocol = name;
  for (int i = 0; i < count && i < kMaxProtocolParameters; ++i) {
    const json* value = field(info[i].name);
    if (value == nullptr) continue;
    if (!value->is_number_integer()) return bad(std::string(info[i].name) + ": a whole number");
    put(out.parameters, info[i].name, value->get<std::int64_t>());
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (same(it.key(), "Protocol") || same(it.key(), "Repeat") || same(it.key(), "Count")) continue;
    bool known = false;
    for (int i = 0; i < count && i < kMaxProtocolParameters; ++i) known = known || same(it.key(), info[i].name);
    if (!known) return bad(quoted_field(it.key()) + ": not a parameter of " + name);
  }
  return out;
}

TasmotaForm tasmota_form(const ProtocolDecoding& decoding) {
  const std::string_view name = decoding.protocol != nullptr ? decoding.protocol : "";
  auto byte = [](std::int64_t value) { return static_cast<std::uint64_t>(reversed(static_cast<std::uint64_t>(value), 8)); };
  if (name == "NEC1" || name == "NEC2" || name == "NECx2" || name == "NEC-f16") {
    const std::int64_t d = value_of(decoding, "D", 0), f = value_of(decoding, "F", 0);
    const std::int64_t s = value_of(decoding, "S", name == "NECx2" ? d : (~d & 0xff));
    const std::int64_t e = value_of(decoding, "E", ~f & 0xff);
    return {name == "NECx2" ? "SAMSUNG" : "NEC", 32, byte(d) << 24 | byte(s) << 16 | byte(f) << 8 | byte(e)};
  }
  if (name == "Sony12" || name == "Sony15" || name == "Sony20") {
    const int bits = name == "Sony12" ? 12 : name == "Sony15" ? 15 : 20;
    std::uint64_t v = static_cast<std::uint64_t>(value_of(decoding, "F", 0) & 0x7f) |
                      static_cast<std::uint64_t>(value_of(decoding, "D", 0)) << 7 |
                      static_cast<std::uint64_t>(value_of(decoding, "S", 0)) << 12;
    return {"SONY", bits, reversed(v, bits)};
  }
  if (name == "RC5") {
    const std::uint64_t data = static_cast<std::uint64_t>(value_of(decoding, "T", 0) & 1) << 11 |
                               static_cast<std::uint64_t>(value_of(decoding, "D", 0) & 0x1f) << 6 |
                               static_cast<std::uint64_t>(value_of(decoding, "F", 0) & 0x3f);
    return {"RC5", 12, data};
  }
  std::uint64_t packed = 0;
  int bits = 0;
  ProtocolParameterInfo info[kMaxProtocolParameters];
  const int count = decoding.protocol != nullptr ? protocol_parameters(name, info, kMaxProtocolParameters) : 0;
  for (int i = 0; i < count && i < kMaxProtocolParameters; ++i) {
    int width = 0;
    while (width < 32 && (info[i].max >> width) > 0) ++width;
    if (bits + width > 64) break;
    packed = packed << width | (static_cast<std::uint64_t>(value_of(decoding, info[i].name, 0)) & ((1ull << width) - 1));
    bits += width;
  }
  return {std::string(name), bits, packed};
}

std::string irreceived_json(const ProtocolDecoding& decoding, unsigned marks, const std::string* remote,
                            const std::string* button, int repeat) {
  json record = json::object();
  if (decoding.protocol != nullptr) {
    const TasmotaForm form = tasmota_form(decoding);
    char data[24];
    std::snprintf(data, sizeof data, "0x%llX", static_cast<unsigned long long>(form.data));
    record["Protocol"] = form.protocol;
    record["Bits"] = form.bits;
    record["Data"] = data;
    char text[256];
    format_decoding(decoding, text, sizeof text);
    record["Decoded"] = text;
  } else {
    record["Protocol"] = "UNKNOWN";
    record["Marks"] = marks;
  }
  if (remote != nullptr && button != nullptr) {
    record["Remote"] = *remote;
    record["Button"] = *button;
  }
  record["Repeat"] = repeat;
  return json{{"IrReceived", record}}.dump(-1, ' ', false, json::error_handler_t::replace);
}
