#include "service/service_options.h"

#include <cstring>
#include <string_view>

namespace {

// The global options that take a value, so that the command word is found after them.
constexpr const char* kGlobalValueOptions[] = {
    "--sim-input", "--sim-output", "--sim-remote", "--device",  "--sim-sample", "--sim-carrier", "--sim-duty", "--sim-delay",
    "--sim-line",  "--sim-receiver", "--sim-polarity", "--sim-jitter", "--sim-noise", "--sim-rate", "--sim-seed",
};

bool takes_global_value(std::string_view option) {
  for (const char* name : kGlobalValueOptions)
    if (option == name) return true;
  return false;
}

Error usage(std::string message) { return fail(ErrorKind::Usage, std::move(message)); }

// 'text', built by appending: GCC 12 warns wrongly about a literal put before a string.
std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out.append(text);
  out.push_back('\'');
  return out;
}

Result<int> read_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return usage(quoted(text) + " is not a port number");
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return usage(quoted(text) + " is not a port number");
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return usage(quoted(text) + " is not a port number (1 to 65535)");
  return port;
}

// HOST:PORT or PORT (host_required false) or HOST (port optional).
Status read_address(std::string_view text, bool host_required, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    if (host_required) {
      host = text;
      return {};
    }
    Result<int> number = read_port(text);
    if (!number) return number.error();
    port = *number;
    return {};
  }
  host = text.substr(0, colon);
  if (host.empty()) return usage(quoted(text) + " has no address before ':'");
  Result<int> number = read_port(text.substr(colon + 1));
  if (!number) return number.error();
  port = *number;
  return {};
}

}  // namespace

bool is_loopback_address(const std::string& address) {
  return address == "127.0.0.1" || address == "localhost" || address == "::1" || address == "[::1]";
}

const char* service_command_word(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.starts_with("--")) {
      if (takes_global_value(word)) ++i;
      continue;
    }
    return word == "listen" || word == "serve" ? argv[i] : nullptr;
  }
  return nullptr;
}

Result<ServiceOptions> parse_service_options(int argc, const char* const* argv) {
  ServiceOptions options;
  bool command_seen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    auto value = [&](std::string& out) -> Status {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage(quoted(word) + " needs a value");
      out = argv[++i];
      return {};
    };
    Status status;
    // The adapter's options, before the command word or after it.
    if (word == "--simulate" || word == "--sim-input" || word == "--sim-output" || word == "--sim-remote" ||
        word == "--device") {
      if (word == "--simulate") options.simulate = true;
      else if (word == "--sim-input") status = value(options.sim_input);
      else if (word == "--sim-output") status = value(options.sim_output);
      else if (word == "--sim-remote") status = value(options.sim_remote);
      else status = value(options.device);
      if (!status) return status.error();
      continue;
    }
    if (!command_seen) {
      if (word == "listen" || word == "serve") {
        command_seen = true;
        options.command = word == "listen" ? ServiceCommand::Listen : ServiceCommand::Serve;
      } else {
        return usage(quoted(word) + " is not an option of listen or serve");
      }
      if (!status) return status.error();
      continue;
    }
    const bool serve = options.command == ServiceCommand::Serve;
    if (!word.starts_with("--")) {
      options.remotes.emplace_back(word);
      continue;
    }
    std::string text;
    if (serve && word == "--socket") status = value(options.socket_path);
    else if (serve && word == "--group") status = value(options.group);
    else if (serve && word == "--allow-simulate") options.allow_simulate = true;
    else if (serve && word == "--discovery") options.mqtt.discovery = true;
    else if (serve && word == "--topic") status = value(options.mqtt.topic);
    else if (serve && word == "--mqtt-user") status = value(options.mqtt.user);
    else if (serve && word == "--mqtt-password-file") status = value(options.mqtt.password_file);
    else if (serve && word == "--mqtt-cafile") status = value(options.mqtt.cafile);
    else if (serve && word == "--mqtt-cert") status = value(options.mqtt.certfile);
    else if (serve && word == "--mqtt-key") status = value(options.mqtt.keyfile);
    else if (serve && word == "--http-token") status = value(options.http.token_file);
    else if (serve && word == "--socket-mode") {
      status = value(text);
      if (status) {
        char* end = nullptr;
        const unsigned long mode = std::strtoul(text.c_str(), &end, 8);
        if (*end != '\0' || mode > 0777) return usage(quoted(text) + " is not an octal mode such as 0660");
        options.socket_mode = static_cast<unsigned>(mode);
      }
    } else if (serve && word == "--listen") {
      status = value(text);
      if (status) status = read_address(text, false, options.tcp_address, options.tcp_port);
    } else if (serve && word == "--http") {
      status = value(text);
      if (status) status = read_address(text, false, options.http.address, options.http.port);
    } else if (serve && word == "--mqtt") {
      status = value(text);
      if (status) status = read_address(text, true, options.mqtt.host, options.mqtt.port);
    } else {
      return usage(quoted(word) + " is not an option of " + (serve ? "serve" : "listen"));
    }
    if (!status) return status.error();
  }
  if (!command_seen) return usage("no command");
  if (!options.simulate && (!options.sim_input.empty() || !options.sim_output.empty() || !options.sim_remote.empty()))
    return usage("--sim-input, --sim-remote and --sim-output need --simulate");
  if (!options.sim_input.empty() && !options.sim_remote.empty())
    return usage("--sim-input and --sim-remote: the virtual remote sends one or the other");
  if (options.command == ServiceCommand::Serve) {
    if (options.socket_path.empty()) return usage("serve needs --socket PATH");
    if (options.remotes.empty()) return usage("serve needs at least one REMOTE");
    if (!options.mqtt.host.empty() && options.mqtt.topic.empty()) return usage("--mqtt needs --topic NAME");
    if (options.mqtt.host.empty() && (!options.mqtt.topic.empty() || options.mqtt.discovery))
      return usage("--topic and --discovery need --mqtt HOST[:PORT]");
    if (options.mqtt.user.empty() != options.mqtt.password_file.empty())
      return usage("--mqtt-user and --mqtt-password-file go together");
    if (options.mqtt.certfile.empty() != options.mqtt.keyfile.empty())
      return usage("--mqtt-cert and --mqtt-key go together");
    if (!options.mqtt.certfile.empty() && options.mqtt.cafile.empty())
      return usage("--mqtt-cert needs --mqtt-cafile");
    if (options.http.port == 0 && !options.http.token_file.empty()) return usage("--http-token needs --http [ADDRESS:]PORT");
    if (options.http.port != 0) {
      if (options.http.address.empty()) options.http.address = "127.0.0.1";
      // Anyone who reaches the address could send and learn and delete: off this machine only with a secret.
      if (!is_loopback_address(options.http.address) && options.http.token_file.empty())
        return usage("--http " + options.http.address + " is reachable from other machines: give --http-token FILE");
    }
  }
  return options;
}

std::string service_help(ServiceCommand command) {
  if (command == ServiceCommand::Listen)
    return "usage: vantrel-cli [OPTIONS] listen [REMOTE ...]\n"
           "Receives continuously and prints one line per press as it ends: the time in seconds, the\n"
           "protocol (or 'unknown: N marks, T ms'), ' = REMOTE BUTTON' when a loaded button matches and\n"
           "' (repeat N)' while it is held. SIGINT or SIGTERM ends it. With --simulate the virtual remote\n"
           "sends --sim-input once (or presses the loaded buttons as --sim-remote FILE says, lines\n"
           "'AT_MS HOLD_MS REMOTE BUTTON'), and listen ends after it and 500 ms of silence.\n";
  return "usage: vantrel-cli [OPTIONS] serve --socket PATH [--listen [ADDRESS:]PORT] [--http [ADDRESS:]PORT] REMOTE ...\n"
         "Serves lircd's socket protocol (irsend, irw, irexec) on PATH and, with --listen, on TCP\n"
         "(ADDRESS 127.0.0.1 unless given); runs until SIGINT or SIGTERM.\n"
         "  --group NAME             the socket's group (its mode is 0660)\n"
         "  --socket-mode MODE       another mode, such as 0666 for every user\n"
         "  --allow-simulate         accept SIMULATE, which makes every client see a press\n"
         "  --mqtt HOST[:PORT] --topic NAME   cmnd/NAME/IRsend, stat/NAME/RESULT, tele/NAME/RESULT\n"
         "  --discovery              Home Assistant's discovery messages on start\n"
         "  --mqtt-user NAME --mqtt-password-file FILE\n"
         "  --mqtt-cafile FILE [--mqtt-cert FILE --mqtt-key FILE]   TLS\n"
         "  --http [ADDRESS:]PORT    the web page and its JSON interface (ADDRESS 127.0.0.1 unless given)\n"
         "  --http-token FILE        a secret every request carries (Authorization: Bearer ...); needed\n"
         "                           for any address other than 127.0.0.1\n"
         "With --simulate, --sim-output FILE appends what the LED sends and --sim-input is received.\n";
}
