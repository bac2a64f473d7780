// The command lines of listen and serve:
//   vantrel-cli [OPTIONS] listen [REMOTE ...]
//   vantrel-cli [OPTIONS] serve --socket PATH [--listen [ADDRESS:]PORT] [--group NAME]
//       [--socket-mode MODE] [--allow-simulate] [--mqtt HOST[:PORT] --topic NAME [--discovery]
//       [--mqtt-user NAME --mqtt-password-file FILE] [--mqtt-cafile FILE [--mqtt-cert FILE --mqtt-key FILE]]]
//       [--http [ADDRESS:]PORT [--http-token FILE]] REMOTE ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

enum class ServiceCommand { Listen, Serve };

struct MqttOptions {
  std::string host;  // empty: no MQTT
  int port = 1883;
  std::string topic;
  bool discovery = false;
  std::string user;
  std::string password_file;
  std::string cafile;
  std::string certfile;
  std::string keyfile;
};

struct HttpOptions {
  std::string address;  // 127.0.0.1 unless given
  int port = 0;         // 0: no HTTP
  std::string token_file;
};

// The addresses the page may be served on without a token: this machine's own.
bool is_loopback_address(const std::string& address);

struct ServiceOptions {
  ServiceCommand command = ServiceCommand::Listen;
  bool simulate = false;
  std::string sim_input;   // --sim-input: the mode2 stream the virtual remote sends
  std::string sim_output;  // --sim-output: where the virtual LED's signals are appended
  std::string sim_remote;  // --sim-remote: a script of the loaded buttons the virtual remote presses
  std::string device;      // --device: a LIRC device
  std::string socket_path;
  unsigned socket_mode = 0660;
  std::string group;
  std::string tcp_address;  // --listen; empty with tcp_port 0: no TCP
  int tcp_port = 0;
  bool allow_simulate = false;
  MqttOptions mqtt;
  HttpOptions http;
  std::vector<std::string> remotes;
};

// The command word of argv when it is listen or serve (after the global
// options and their values), else nullptr: the other commands parse their own.
const char* service_command_word(int argc, const char* const* argv);

// The options; an error of kind Usage with a one-line message otherwise.
Result<ServiceOptions> parse_service_options(int argc, const char* const* argv);

std::string service_help(ServiceCommand command);
