// Any bytes as a request to the service's web interface: a request line, its
// headers and its body. The checks every /api/ request passes, the names its
// path may carry, and the JSON bodies of its calls (the IRsend reader shared
// with MQTT among them) each take it or refuse it with one line, within their
// bounds; a request with the right token, no Origin and a small JSON body is
// never refused.
#include <httplib.h>
#include <strings.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "service/http_api.h"
#include "service/http_remote_edit.h"
#include "service/irsend_json.h"

namespace {

constexpr std::string_view kToken = "fuzz-secret";

bool one_line(const std::string& message) { return !message.empty() && message.find('\n') == std::string::npos; }

struct Parsed {
  std::string method, path, query_token;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view body;
};

// "METHOD PATH[?token=T]\nName: value\n...\n\nbody"
Parsed parse(std::string_view input) {
  Parsed out;
  std::size_t at = 0;
  auto next_line = [&]() {
    const std::size_t end = input.find('\n', at);
    const std::string_view line = input.substr(at, end == std::string_view::npos ? input.size() - at : end - at);
    at = end == std::string_view::npos ? input.size() : end + 1;
    return line;
  };
  const std::string_view first = next_line();
  const std::size_t space = first.find(' ');
  out.method = std::string(first.substr(0, space));
  std::string target = space == std::string_view::npos ? std::string() : std::string(first.substr(space + 1));
  if (const std::size_t query = target.find("?token="); query != std::string::npos) {
    out.query_token = target.substr(query + 7);
    target.resize(query);
  }
  out.path = httplib::detail::decode_url(target, false);
  while (at < input.size()) {
    const std::string_view line = next_line();
    if (line.empty()) break;
    const std::size_t colon = line.find(": ");
    if (colon != std::string_view::npos)
      out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
  }
  out.body = input.substr(at);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parsed request = parse(std::string_view(reinterpret_cast<const char*>(data), size));
  auto header = [&](std::string_view name) {
    for (const auto& [key, value] : request.headers)
      if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::string();
  };
  HttpRequestView view{request.method, request.path, header, request.query_token, request.body.size()};
  for (std::string_view token : {kToken, std::string_view()}) {
    if (const std::optional<HttpRefusal> refused = check_api_request(view, token)) {
      FUZZ_CHECK(refused->status == 401 || refused->status == 403 || refused->status == 405 ||
                 refused->status == 413 || refused->status == 415);
      FUZZ_CHECK(one_line(refused->message));
      FUZZ_CHECK(refused->status != 413 || request.body.size() > kMaxJsonBody);
      FUZZ_CHECK(refused->status != 401 || !token.empty());
    }
  }
  // A reading a well-behaved page would send is let through.
  HttpRequestView page = view;
  const std::string bearer = "Bearer " + std::string(kToken);
  page.method = "GET";
  page.header = [&](std::string_view name) { return name == "Authorization" ? bearer : std::string(); };
  FUZZ_CHECK(!check_api_request(page, kToken));
  FUZZ_CHECK(same_secret(request.query_token, request.query_token));
  FUZZ_CHECK(same_secret(request.query_token, kToken) == (request.query_token == kToken));

  // The names of the path: never a path of the file system.
  if (Result<std::string> name = path_name(request.path, "name"); name) {
    FUZZ_CHECK(name->find('/') == std::string::npos && *name != ".." && *name != ".");
    FUZZ_CHECK(httplib::detail::decode_url(url_component(*name), false) == *name);
  } else {
    FUZZ_CHECK(one_line(name.message()));
  }
  if (Status valid = check_new_remote_name(request.query_token); valid) {
    FUZZ_CHECK(request.query_token.find('/') == std::string::npos && request.query_token[0] != '.');
  }
  if (Result<std::string> kept = remote_file_button_name(request.path, "Button"); kept)
    FUZZ_CHECK(kept->size() < 64 && kept->find('=') == std::string::npos);
  // An origin names the host and port a page came from, and nothing after them.
  FUZZ_CHECK(origin_authority(header("Origin")).find('/') == std::string::npos);

  // The bodies: every reader takes it whole or refuses it with one line.
  if (Result<IrSendRequest> send = read_irsend_json(request.body); send) {
    FUZZ_CHECK(send->repeats >= 0 && send->repeats <= kMaxIrSendRepeats);
    FUZZ_CHECK(send->raw_us.size() <= kMaxRawDurations);
  } else {
    FUZZ_CHECK(one_line(send.message()));
  }
  if (Result<LearnRequest> learn = read_learn_json(request.body); learn)
    FUZZ_CHECK(!learn->remote.empty() && !learn->button.empty());
  else
    FUZZ_CHECK(one_line(learn.message()));
  if (Result<std::string> to = read_rename_json(request.body); to) FUZZ_CHECK(!to->empty());
  else FUZZ_CHECK(one_line(to.message()));
  if (Result<AcRequest> ac = read_ac_json(request.body); ac) FUZZ_CHECK(!ac->protocol.empty());
  else FUZZ_CHECK(one_line(ac.message()));
  FUZZ_CHECK(error_json(request.body).starts_with("{\"error\":"));
  return 0;
}
