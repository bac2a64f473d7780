/*
 * Checks and translates what passes between the web interface and the rest of the service, without
 * touching the network or any remote file. check_api_request judges a request before its call
 * runs; the read_ functions then turn a JSON body into a plain struct or text, and the _json
 * functions build the answers. Bodies go through read_object and text_field, which report bad
 * input as a Result error. Answers go through dump, and nothing is kept between calls.
 */
#include "service/http_api.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ac/ac_engine.h"
#include "formats/press_recording.h"
#include "irp/generic_decode.h"
#include "service/irsend_json.h"
#include "service/press_receiver.h"
#include "signal/compare.h"
#include "signal/timing.h"

namespace {

using json = nlohmann::ordered_json;

// Compact JSON on one line. The replace handler matters: names and messages may hold bytes that
// are not valid UTF-8, and the library's default handler throws on those.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The body of a JSON call as an object; an error naming what is wrong with it.
Result<json> read_object(std::string_view body) {
  // The size is tested before parsing, so an oversized body costs no parse.
  if (body.size() > kMaxJsonBody) return fail(ErrorKind::Capacity, "the body is larger than 64 KiB");
  // The last argument turns exceptions off; a syntax error comes back as a discarded value, tested
  // next.
  json value = json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) return fail(ErrorKind::BadInput, "the body is not JSON");
  if (!value.is_object()) return fail(ErrorKind::BadInput, "the body is not a JSON object");
  return value;
}

// The text under key, which must be there, be a string and not be empty. Each error starts with
// the key, so that the caller can pass it on unchanged.
Result<std::string> text_field(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return fail(ErrorKind::BadInput, std::string(key) + ": missing");
  if (!found->is_string()) return fail(ErrorKind::BadInput, std::string(key) + ": not a text");
  std::string text = found->get<std::string>();
  if (text.empty()) return fail(ErrorKind::BadInput, std::string(key) + ": empty");
  return text;
}

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
  // Every byte of the longer is looked at whatever the others hold.
  const std::size_t n = std::max(a.size(), b.size());
  // Bits are only ever added to this value, so a length mismatch cannot be cancelled later. It is
  // needed because missing bytes count as 0: without it "ab" and "ab" followed by a NUL would
  // compare equal.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

std::string origin_authority(std::string_view origin) {
  const std::size_t scheme = origin.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  std::string_view rest = origin.substr(scheme + 3);
  if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  std::string out;
  for (char c : rest) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// The first failing check decides the answer, in the order token 401, Origin 403, method 405, size
// 413, content type 415. GET and HEAD requests are done after the token.
std::optional<HttpRefusal> check_api_request(const HttpRequestView& request, std::string_view token) {
  if (!token.empty()) {
    const std::string authorization = request.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    bool passed = false;
    // The strict size comparison demands at least one byte after the prefix. The query token
    // counts only when there is no Authorization header at all, so a wrong header is not rescued
    // by a right query. It exists for the event stream, because a browser's EventSource cannot set
    // headers.
    if (authorization.size() > kBearer.size() && authorization.compare(0, kBearer.size(), kBearer) == 0)
      passed = same_secret(std::string_view(authorization).substr(kBearer.size()), token);
    else if (authorization.empty() && request.method == "GET" && request.path == "/api/events")
      passed = same_secret(request.query_token, token);
    if (!passed)
      return HttpRefusal{401, authorization.empty() ? "this service needs its token: Authorization: Bearer ..."
                                                    : "the token is wrong"};
  }
  const bool changes = request.method != "GET" && request.method != "HEAD";
  if (changes) {
    // A page of another site may post to this one; the browser names it in Origin.
    const std::string origin = request.header("Origin");
    // Clients other than browsers usually send no Origin, and they pass here.
    if (!origin.empty()) {
      std::string host = request.header("Host");
      for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Both sides are lower case by now. An Origin of "null" has an empty authority, so it is
      // refused against any Host that is not empty.
      if (origin_authority(origin) != host) return HttpRefusal{403, "Origin " + origin + " is another site than this one"};
    }
    if (request.method != "POST" && request.method != "DELETE")
      return HttpRefusal{405, std::string(request.method) + " is not a method of this interface"};
    const bool import = request.path == "/api/import";
    const std::size_t limit = import ? kMaxImportBody : kMaxJsonBody;
    if (request.body_size > limit)
      return HttpRefusal{413, import ? "the file is larger than 1 MiB" : "the body is larger than 64 KiB"};
    // An import carries a file of some other type, and a DELETE is not asked for a type. Demanding
    // JSON of the other POSTs also rules out plain HTML forms, which cannot send that type.
    if (!import && request.method == "POST") {
      std::string type = request.header("Content-Type");
      // Cuts parameters off: "application/json; charset=utf-8" becomes "application/json". Without
      // a ';' the position is npos and the whole text stays.
      type = type.substr(0, type.find(';'));
      while (!type.empty() && type.back() == ' ') type.pop_back();
      for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (type != "application/json") return HttpRefusal{415, "the body must be Content-Type: application/json"};
    }
  }
  return std::nullopt;
}

// Must be given the name after percent-decoding, since a "%2F" would pass here and become a '/'
// later. The what text only starts the error message.
Result<std::string> path_name(std::string_view decoded, const char* what) {
  if (decoded.empty()) return fail(ErrorKind::Usage, std::string(what) + ": empty");
  if (decoded.size() > 255) return fail(ErrorKind::Usage, std::string(what) + ": longer than 255 bytes");
  if (decoded == "." || decoded == "..") return fail(ErrorKind::Usage, std::string(what) + ": not a name");
  for (char c : decoded)
    if (c == '/' || c == '\\' || c == '\0') return fail(ErrorKind::Usage, std::string(what) + ": not a name");
  return std::string(decoded);
}

Status check_new_remote_name(std::string_view name) {
  if (name.empty()) return fail(ErrorKind::Usage, "name: missing (POST /api/import?name=NAME)");
  if (name.size() > 64) return fail(ErrorKind::Usage, "name: longer than 64 characters");
  // Also keeps out "." and "..", which the character test below would let through.
  if (name.front() == '.') return fail(ErrorKind::Usage, "name: may not start with '.'");
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
      return fail(ErrorKind::Usage, "name: only letters, digits, '-', '_' and '.'");
  return {};
}

// Remote is checked before Button, so a body lacking both is told about Remote. Keys it does not
// know are ignored.
Result<LearnRequest> read_learn_json(std::string_view body) {
  Result<json> object = read_object(body);
  if (!object) return object.error();
  LearnRequest out;
  Result<std::string> remote = text_field(*object, "Remote");
  if (!remote) return remote.error();
  Result<std::string> button = text_field(*object, "Button");
  if (!button) return button.error();
  out.remote = std::move(*remote);
  out.button = std::move(*button);
  // Optional, and false when absent; 1 or "true" is an error rather than being converted.
  if (const auto replace = object->find("Replace"); replace != object->end()) {
    if (!replace->is_boolean()) return fail(ErrorKind::BadInput, "Replace: not true or false");
    out.replace = replace->get<bool>();
  }
  return out;
}

// Only the text is taken here; whether it can name a button is decided by remote_file_button_name.
Result<std::string> read_rename_json(std::string_view body) {
  Result<json> object = read_object(body);
  if (!object) return object.error();
  return text_field(*object, "To");
}

Result<AcRequest> read_ac_json(std::string_view body) {
  Result<json> object = read_object(body);
  if (!object) return object.error();
  AcRequest out;
  Result<std::string> protocol = text_field(*object, "Protocol");
  if (!protocol) return protocol.error();
  out.protocol = std::move(*protocol);
  if (const auto replace = object->find("Replace"); replace != object->end()) {
    if (!replace->is_boolean()) return fail(ErrorKind::BadInput, "Replace: not true or false");
    out.replace = replace->get<bool>();
  }
  if (const auto settings = object->find("Settings"); settings != object->end()) {
    if (!settings->is_object()) return fail(ErrorKind::BadInput, "Settings: not an object");
    // Every value becomes text, in the order of the body: {"temp":24.5,"power":true} gives temp
    // "24.5" and power "on". Whether a field or value exists for the protocol is not checked here.
    for (const auto& [field, value] : settings->items()) {
      std::string text;
      if (value.is_string()) {
        text = value.get<std::string>();
      } else if (value.is_number_integer()) {
        text = std::to_string(value.get<long long>());
      } else if (value.is_number()) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", value.get<double>());
        text = number;
      } else if (value.is_boolean()) {
        text = value.get<bool>() ? "on" : "off";
      } else {
        // Null, arrays and nested objects end here. Dumping the field name quotes and escapes it
        // for the message.
        return fail(ErrorKind::BadInput, "Settings: " + dump(json(field)) + ": not a text or a number");
      }
      out.settings.emplace_back(field, std::move(text));
    }
  }
  return out;
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: the byte 0xD0 has halves 13 and 0
// and gives "%D0". A '/' is escaped too, which keeps a name within one path segment.
std::string url_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // A plain char may be negative, which isalnum does not accept and which would index outside
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

std::string error_json(std::string_view message) { return dump(json{{"error", std::string(message)}}); }

// Goes from the most specific description to the least: the decoding already stored with the
// button, then an air conditioner reading, then the generic analysis, then a bare "unknown".
std::string button_line(const ServiceButton& button) {
  if (button.decoding.protocol != nullptr) {
    char text[256];
    format_decoding(button.decoding, text, sizeof text);
    return text;
  }
  if (Result<ac::Reading> reading = ac::read_press(*button.signal); reading) return ac::ac_line(*reading);
  const std::vector<std::uint32_t> durations = press_durations(*button.signal);
  if (durations.empty()) return {};
  GenericDecoding generic;
  if (analyse_generic(without_final_gap(durations), button.signal->carrier_hz, generic))
    return "unknown: " + format_generic_briefly(generic);
  return "unknown";
}

// Gives only the file name of each path, so the folder stays out of the answer.
std::string remotes_json(const std::vector<ServiceRemote>& remotes) {
  json list = json::array();
  for (const ServiceRemote& remote : remotes) {
    json buttons = json::array();
    for (const ServiceButton& button : remote.buttons) buttons.push_back(button.name);
    list.push_back({{"name", remote.name},
                    {"file", std::filesystem::path(remote.path).filename().string()},
                    {"buttons", std::move(buttons)}});
  }
  return dump(list);
}

std::string press_event_json(const Press& press, const PressReport& report, const std::vector<ServiceRemote>& remotes) {
  // Both stay null when the press matched no button. Otherwise they point into remotes, which
  // therefore has to stay unchanged until the record is built.
  const std::string* remote = nullptr;
  const std::string* button = nullptr;
  if (report.button.found()) {
    remote = &remote_of(remotes, report.button).name;
    button = &button_of(remotes, report.button).name;
  }
  const ProtocolDecoding& decoding = reported_decoding(report, remotes);
  // The record is parsed back from its text so that Line can be added inside the IrReceived
  // object.
  json record = json::parse(irreceived_json(decoding, timing_mark_count(press.durations_us), remote, button,
                                            report.repeat));
  record["IrReceived"]["Line"] = describe_press(press, decoding);
  return dump(record);
}

// The shape of an entry depends on the field's kind: a list of values, a range, or a time with its
// step in minutes.
std::string ac_table_json() {
  json list = json::array();
  for (const ac::Row& row : ac::ac_rows()) {
    json fields = json::array();
    for (const ac::FieldInfo& field : ac::field_infos(row)) {
      json entry{{"name", field.name}};
      switch (field.kind) {
        case ac::FieldKind::Named:
          entry["values"] = field.values;
          // Left out when the table has none, so a reader must cope with a named field that has no
          // default.
          if (!field.default_value.empty()) entry["default"] = field.default_value;
          break;
        case ac::FieldKind::Number: {
          entry["min"] = field.min;
          entry["max"] = field.max;
          // A missing step means 1.
          if (field.step != 1) entry["step"] = field.step;
          // The lowest value stands in for a missing default. A whole number is written as an
          // integer, so "24" gives 24 and not 24.0, while "24.5" stays 24.5.
          const double number = field.default_value.empty() ? field.min : std::atof(field.default_value.c_str());
          if (number == std::floor(number)) entry["default"] = static_cast<long long>(number);
          else entry["default"] = number;
          break;
        }
        case ac::FieldKind::Time:
          // A time of day, typed "07:30", in steps of whole minutes.
          entry["kind"] = "time";
          entry["step_minutes"] = static_cast<int>(field.step);
          entry["default"] = field.default_value.empty() ? "00:00" : field.default_value;
          break;
      }
      fields.push_back(std::move(entry));
    }
    list.push_back({{"protocol", std::string(row.name)}, {"fields", std::move(fields)}});
  }
  return dump(list);
}
