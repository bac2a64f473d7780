// The parts of the web interface that need no network: what a request may
// ask (its size, its origin, its token, its content type), the names its path
// may carry, the JSON bodies of the calls that change remotes, and the JSON
// the answers are made of. The server (http_server.h) calls these; the fuzz
// target calls them with anything.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "service/press_match.h"
#include "service/press_splitter.h"
#include "service/service_remotes.h"

// The largest body of a JSON call, and of an imported file.
inline constexpr std::size_t kMaxJsonBody = 64 * 1024;
inline constexpr std::size_t kMaxImportBody = 1024 * 1024;

// A request as the checks see it; header(name) gives a header's value or an empty text.
struct HttpRequestView {
  std::string_view method;
  std::string_view path;
  std::function<std::string(std::string_view name)> header;
  std::string_view query_token;  // ?token=..., taken on the event stream only
  std::size_t body_size = 0;
};

// An answer that is not the call's own: the status and its one-line message.
struct HttpRefusal {
  int status;
  std::string message;
};

// What every /api/ request must pass before its call runs: the token (when
// token is not empty), the Origin of a change (the Host's own or none), the
// content type and size of its body. Nothing when it passes.
std::optional<HttpRefusal> check_api_request(const HttpRequestView& request, std::string_view token);

// a == b, in a time that depends on their lengths only.
bool same_secret(std::string_view a, std::string_view b);

// The host and port of an Origin header ("http://host:port" gives
// "host:port"); empty for one that names none ("null", garbage).
std::string origin_authority(std::string_view origin);

// A name as a path of the interface carries it (percent-decoded), checked to
// be a name and no path: not empty, at most 255 bytes, no '/', no '\\', no NUL
// and not "." or "..".
Result<std::string> path_name(std::string_view decoded, const char* what);

// A remote's name for a new file (POST /api/import): letters, digits, '-', '_'
// and '.', not starting with '.', at most 64 bytes.
Status check_new_remote_name(std::string_view name);

// {"Remote":"tv","Button":"KEY_NEW","Replace":false}
struct LearnRequest {
  std::string remote;
  std::string button;
  bool replace = false;
};
Result<LearnRequest> read_learn_json(std::string_view body);

// {"To":"KEY_OTHER"}
Result<std::string> read_rename_json(std::string_view body);

// {"Protocol":"Daikin","Settings":{"power":"on","temp":24}}, and when it is
// saved as a button "Replace": true to put it in place of one of that name.
struct AcRequest {
  std::string protocol;
  std::vector<std::pair<std::string, std::string>> settings;
  bool replace = false;
};
Result<AcRequest> read_ac_json(std::string_view body);

// text percent-encoded for a path of the interface.
std::string url_component(std::string_view text);

// {"error":"message"}
std::string error_json(std::string_view message);

// The button's protocol line, "ac: ..." line or generic line; empty when it sends nothing.
std::string button_line(const ServiceButton& button);

// GET /api/remotes: [{"name":"tv","file":"tv.ir","buttons":["KEY_POWER",...]},...]
std::string remotes_json(const std::vector<ServiceRemote>& remotes);

// The press as the event stream tells it: MQTT's IrReceived record with the
// line the receiver printed ("Line") added.
std::string press_event_json(const Press& press, const PressReport& report, const std::vector<ServiceRemote>& remotes);

// GET /api/ac: every air conditioner's fields, their values or range and the default.
std::string ac_table_json();
