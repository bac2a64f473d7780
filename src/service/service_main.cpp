#include "service/service_main.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "devices/device_backend.h"
#include "devices/line_devices.h"
#include "port/machine_ops.h"
#include "model/settings.h"
#include "service/line_sampler.h"
#include "service/lirc_service_device.h"
#include "storage/settings_file.h"
#include "service/lircd_protocol.h"
#include "service/http_server.h"
#include "service/mqtt_bridge.h"
#include "service/press_receiver.h"
#include "service/service_core.h"
#include "service/service_options.h"
#include "service/sim_remote_script.h"
#include "formats/format_codec.h"
#include "service/socket_server.h"
#include "windowing/display_language.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// listen on the simulated adapter ends after its input and this much silence.
constexpr std::uint32_t kListenEndSilenceUs = 500000;
// At the end, how long what is being sent may take to finish.
constexpr std::uint64_t kDrainLimitUs = 3000000;
// The longest a poll waits when nothing is due, so that signals are seen.
constexpr int kLongestWaitMs = 1000;

volatile sig_atomic_t stop_requested = 0;
void on_stop_signal(int) { stop_requested = 1; }

// SIGINT and SIGTERM are blocked except while ppoll waits, so one that comes
// between two waits ends the next at once.
sigset_t catch_stop_signals() {
  struct sigaction action{};
  action.sa_handler = on_stop_signal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  sigdelset(&old, SIGINT);
  sigdelset(&old, SIGTERM);
  return old;
}

void wait_for(std::vector<pollfd>& fds, int timeout_ms, const sigset_t& during) {
  if (timeout_ms < 0 || timeout_ms > kLongestWaitMs) timeout_ms = kLongestWaitMs;
  timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  ppoll(fds.data(), fds.size(), &timeout, &during);
}

void report_error(const std::string& message) { std::fprintf(stderr, "vantrel-cli: %s\n", message.c_str()); }

Result<std::vector<ServiceRemote>> load_remotes(const std::vector<std::string>& paths) {
  std::vector<ServiceRemote> remotes;
  for (const std::string& path : paths) {
    Result<ServiceRemote> remote = load_service_remote(path);
    if (!remote) return remote.error();
    remotes.push_back(std::move(*remote));
  }
  return remotes;
}

// The simulated adapter; a LIRC device read as it reports; or the receive
// line of a serial port sampled through its driver, or of the UART as
// vantrel.ini says; each with the current folder's vantrel.ini.
Result<std::unique_ptr<ServiceAdapter>> open_adapter(const ServiceOptions& options,
                                                    const std::vector<ServiceRemote>& remotes, bool paced) {
  // The settings count on the simulator too: its Language is the page's and the plots'.
  std::error_code error;
  set_settings_directory(std::filesystem::current_path(error).c_str());
  load_settings();
  if (options.simulate && !options.sim_remote.empty()) {
    Result<std::string> read = read_whole_file(options.sim_remote.c_str());
    if (!read) return fail(ErrorKind::NotFound, options.sim_remote + ": " + read.message());
    const std::string script = std::move(read).value();
    Result<std::string> stream = render_sim_remote_script(script, remotes, options.sim_remote);
    if (!stream) return stream.error();
    return open_simulated_adapter_text(std::move(*stream), options.sim_remote, options.sim_output, paced);
  }
  if (options.simulate) return open_simulated_adapter(options.sim_input, options.sim_output, paced);
  if (!options.device.empty()) {
    Result<std::unique_ptr<ServiceAdapter>> lirc = open_lirc_service_device(options.device);
    if (lirc || lirc.error().kind != ErrorKind::Unsupported) return lirc;
    const std::string path = std::filesystem::absolute(options.device, error).string();
    install_line_device(path.c_str());
    std::unique_ptr<ServiceAdapter> sampler =
        open_line_sampler(options.device + ", its modem lines read through the tty driver");
    // A device that is neither reads as silent: for a service that would be listening to nothing.
    if (machine_ops.read_port == kSilentDeviceOps.read_port)
      return fail(ErrorKind::Unsupported, lirc.message() + ", and its modem lines cannot be read as a serial port's");
    return sampler;
  }
  if (settings.Mode == MODE_LIRC) return open_lirc_service_device(settings.Device);
  install_line_devices();
  std::unique_ptr<ServiceAdapter> sampler = open_line_sampler(
      settings.Mode == MODE_TTY ? std::string(settings.Device) + " through the tty driver" : "the UART's registers");
  if (machine_ops.read_port == kSilentDeviceOps.read_port)
    return fail(ErrorKind::Io, std::string(settings.Device) + " (Device in vantrel.ini): its modem lines cannot be read");
  return sampler;
}

int listen(const ServiceOptions& options, const std::vector<ServiceRemote>& remotes) {
  Result<std::unique_ptr<ServiceAdapter>> opened = open_adapter(options, remotes, false);
  if (!opened) {
    report_error(opened.message());
    return kExitFailed;
  }
  ServiceAdapter& adapter = **opened;
  const sigset_t during_wait = catch_stop_signals();
  PressReceiver receiver(remotes, [&](const Press& press, const PressReport& report) {
    std::printf("%s\n", format_listen_line(press, report, remotes).c_str());
    std::fflush(stdout);
  });
  std::vector<pollfd> fds;
  while (stop_requested == 0) {
    Result<ReceiveState> state = adapter.receive(receiver);
    if (!state) {
      report_error(state.message());
      return kExitFailed;
    }
    receiver.idle(state->silent_us);
    if (state->ended) {
      receiver.idle(kListenEndSilenceUs);
      return kExitDone;
    }
    fds.clear();
    if (adapter.wait_fd() >= 0) fds.push_back({adapter.wait_fd(), POLLIN, 0});
    // An adapter with more to give at once is asked again straight away, but
    // a stop signal still ends the run.
    wait_for(fds, adapter.wakeup_ms(), during_wait);
  }
  return kExitDone;
}

// Where a send's answer stands.
constexpr int kWaiting = 0, kPaused = 1, kAnswered = 2;

// One lircd command from a socket client, answered through the server.
void answer(ServiceCore& core, SocketServer& server, std::uint64_t client, std::string_view line,
            bool allow_simulate) {
  const std::string echoed(line);
  Result<SocketCommand> parsed = parse_socket_command(line);
  if (!parsed) {
    server.write_to(client, format_error_reply(echoed, parsed.message()));
    return;
  }
  const SocketCommand& command = *parsed;
  auto error = [&](const std::string& message) { server.write_to(client, format_error_reply(echoed, message)); };
  auto success = [&] { server.write_to(client, format_reply(echoed, true)); };
  const ServiceRemote* remote = nullptr;
  const ServiceButton* button = nullptr;
  auto find_target = [&]() -> bool {
    if (command.remote.empty()) return true;
    remote = find_service_remote(core.remotes(), command.remote);
    if (remote == nullptr) {
      error("unknown remote: \"" + command.remote + "\"");
      return false;
    }
    if (command.button.empty()) return true;
    button = find_service_button(*remote, command.button);
    if (button == nullptr) {
      error("unknown command: \"" + command.button + "\"");
      return false;
    }
    return true;
  };
  switch (command.verb) {
    case SocketVerb::Version: {
      const std::string version = kLircdProtocolVersion;
      server.write_to(client, format_reply(echoed, true, std::span<const std::string>(&version, 1)));
      return;
    }
    case SocketVerb::List: {
      if (!find_target()) return;
      std::vector<std::string> data;
      if (remote == nullptr) {
        for (const ServiceRemote& each : core.remotes()) data.push_back(each.name);
      } else if (button == nullptr) {
        for (const ServiceButton& each : remote->buttons)
          data.push_back(format_button_line(each.code, each.name));
      } else {
        data.push_back(format_button_line(button->code, button->name));
      }
      server.write_to(client, format_reply(echoed, true, data));
      return;
    }
    case SocketVerb::SendOnce:
      if (!find_target()) return;
      // As lircd: the remote's min_repeat is the fewest repeats, not added to
      // them. The client's further lines wait for the answer, unless it came at once.
      {
        auto state = std::make_shared<int>(kWaiting);
        core.send(*button->signal, std::max(command.repeats, remote->min_repeat),
                  [&server, client, echoed, state](const Status& status) {
                    server.write_to(client,
                                    status ? format_reply(echoed, true) : format_error_reply(echoed, status.message()));
                    if (*state == kPaused) server.resume(client);
                    *state = kAnswered;
                  });
        if (*state == kWaiting) {
          *state = kPaused;
          server.pause(client);
        }
      }
      return;
    case SocketVerb::SendStart: {
      if (!find_target()) return;
      const Status held = core.hold(*button, remote->min_repeat);
      held ? success() : error(held.message());
      return;
    }
    case SocketVerb::SendStop: {
      if (!command.remote.empty() && !find_target()) return;
      const Status released = core.release(button);
      released ? success() : error(released.message());
      return;
    }
    case SocketVerb::SetTransmitters: {
      const Status chosen = core.adapter().set_transmitters(command.transmitters);
      chosen ? success() : error(chosen.message());
      return;
    }
    case SocketVerb::SetInputLog:
      success();
      return;
    case SocketVerb::Simulate:
      if (!allow_simulate) {
        error("SIMULATE command is disabled");
        return;
      }
      server.broadcast(command.event);
      success();
      return;
  }
}

int serve(const ServiceOptions& options, std::vector<ServiceRemote> remotes, const ServiceHooks& hooks) {
  Result<std::unique_ptr<ServiceAdapter>> adapter = open_adapter(options, remotes, true);
  if (!adapter) {
    report_error(adapter.message());
    return kExitFailed;
  }
  HttpServiceInfo http_info;
  if (options.http.port != 0) {
    // The page and its plots speak the service's language (the adapter's opening read vantrel.ini).
    if (hooks.choose_language) hooks.choose_language();
    http_info.language = display_language() == DisplayLanguage::English ? "en" : "ru";
    http_info.version = VANTREL_VERSION;
  }
  const sigset_t during_wait = catch_stop_signals();
  SocketServer server;
  std::unique_ptr<MqttBridge> mqtt;
  std::unique_ptr<HttpServer> http;
  ServiceCore* core_ref = nullptr;
  ServiceCore core(std::move(remotes), std::move(*adapter), [&](const Press& press, const PressReport& report) {
    // A press that a web learn waits for is the learn's alone.
    if (http && http->on_press(press, report)) return;
    if (mqtt) mqtt->publish_press(press, report, core_ref->remotes());
    if (!report.button.found()) return;
    const ServiceRemote& remote = remote_of(core_ref->remotes(), report.button);
    const ServiceButton& button = button_of(core_ref->remotes(), report.button);
    server.broadcast(format_press_line(button.code, report.repeat, button.name, remote.name));
  });
  core_ref = &core;
  const SocketServerConfig config{options.socket_path, options.socket_mode, options.group, options.tcp_address,
                                  options.tcp_port};
  const Status opened = server.open(
      config,
      [&](std::uint64_t client, std::string_view line) { answer(core, server, client, line, options.allow_simulate); });
  if (!opened) {
    report_error(opened.message());
    return kExitFailed;
  }
  if (!options.mqtt.host.empty()) {
    Result<std::unique_ptr<MqttBridge>> bridge = open_mqtt_bridge(options.mqtt, core);
    if (!bridge) {
      report_error(bridge.message());
      return kExitFailed;
    }
    mqtt = std::move(*bridge);
  }
  if (options.http.port != 0) {
    Result<std::unique_ptr<HttpServer>> opened_http = open_http_server(options.http, core, std::move(http_info));
    if (!opened_http) {
      report_error(opened_http.message());
      return kExitFailed;
    }
    http = std::move(*opened_http);
  }
  std::fprintf(stderr, "vantrel-cli: serving %zu remotes on %s through %s\n", core.remotes().size(),
               options.socket_path.c_str(), core.adapter().describe().c_str());
  std::vector<pollfd> fds;
  while (stop_requested == 0) {
    if (const Status stepped = core.step(); !stepped) {
      report_error(stepped.message());
      return kExitFailed;
    }
    fds.clear();
    server.add_poll_fds(fds);
    const std::size_t mqtt_at = fds.size();
    if (mqtt) mqtt->add_poll_fds(fds);
    const std::size_t http_at = fds.size();
    if (http) http->add_poll_fds(fds);
    if (core.adapter().wait_fd() >= 0) fds.push_back({core.adapter().wait_fd(), POLLIN, 0});
    int wakeup = core.wakeup_ms();
    if (mqtt) {
      const int due = mqtt->wakeup_ms();
      if (wakeup < 0 || (due >= 0 && due < wakeup)) wakeup = due;
    }
    if (http) {
      const int due = http->wakeup_ms();
      if (wakeup < 0 || (due >= 0 && due < wakeup)) wakeup = due;
    }
    wait_for(fds, wakeup, during_wait);
    server.handle(fds);
    if (mqtt) mqtt->handle(std::span<const pollfd>(fds).subspan(mqtt_at, http_at - mqtt_at));
    if (http) http->handle(std::span<const pollfd>(fds).subspan(http_at));
  }
  // What the LED has been given is sent whole before the end, a held button
  // let go with the repeats it owes; commands not yet taken are not.
  (void)core.release(nullptr);
  const std::uint64_t drain_until = service_clock_us() + kDrainLimitUs;
  while (core.sending() && service_clock_us() < drain_until) {
    if (!core.step()) break;
    std::vector<pollfd> none;
    wait_for(none, std::max(core.wakeup_ms(), 1), during_wait);
  }
  if (http) http->shut_down();
  if (mqtt) mqtt->shut_down();
  server.close_all();
  return kExitDone;
}

}  // namespace

int run_service_command(int argc, const char* const* argv, const ServiceHooks& hooks) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      const bool serve = std::strcmp(service_command_word(argc, argv), "serve") == 0;
      std::fputs(service_help(serve ? ServiceCommand::Serve : ServiceCommand::Listen).c_str(), stdout);
      return kExitDone;
    }
  Result<ServiceOptions> options = parse_service_options(argc, argv);
  if (!options) {
    const char* word = service_command_word(argc, argv);
    std::fprintf(stderr, "vantrel-cli: %s (see vantrel-cli %s --help)\n", options.message().c_str(), word);
    return kExitUsage;
  }
  Result<std::vector<ServiceRemote>> remotes = load_remotes(options->remotes);
  if (!remotes) {
    report_error(remotes.message());
    return kExitFailed;
  }
  return options->command == ServiceCommand::Listen ? listen(*options, *remotes)
                                                    : serve(*options, std::move(*remotes), hooks);
}
