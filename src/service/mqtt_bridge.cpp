#include "service/mqtt_bridge.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>

#include "formats/format_codec.h"
#include "service/irsend_json.h"
#include "service/press_receiver.h"

namespace {

using nlohmann::json;

std::uint64_t now_ms() { return service_clock_us() / 1000; }

void log_line(const std::string& text) { std::fprintf(stderr, "vantrel-cli: mqtt: %s\n", text.c_str()); }

std::string answer(const char* state, const std::string& reason = {}) {
  json body{{"IRSend", state}};
  if (!reason.empty()) body["Reason"] = reason;
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

class Bridge final : public MqttBridge {
 public:
  Bridge(const MqttOptions& options, ServiceCore& core) : options_(options), core_(core) {
    base_ = options.topic;
    command_topic_ = "cmnd/" + base_ + "/IRsend";
    lwt_topic_ = "tele/" + base_ + "/LWT";
  }
  ~Bridge() override {
    if (client_ != nullptr) mosquitto_destroy(client_);
  }

  Status start() {
    mosquitto_lib_init();
    const std::string id = "vantrel-" + base_;
    client_ = mosquitto_new(id.c_str(), true, this);
    if (client_ == nullptr) return fail(ErrorKind::Io, "mqtt: cannot make a client");
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int rc) { static_cast<Bridge*>(self)->on_connect(rc); });
    mosquitto_disconnect_callback_set(client_,
                                      [](mosquitto*, void* self, int rc) { static_cast<Bridge*>(self)->on_disconnect(rc); });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
      static_cast<Bridge*>(self)->on_message(message);
    });
    if (!options_.user.empty()) {
      std::string password, error;
      if (!read_whole_file(options_.password_file.c_str(), password, error))
        return fail(ErrorKind::Io, "--mqtt-password-file " + options_.password_file + ": " + error);
      while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
      if (mosquitto_username_pw_set(client_, options_.user.c_str(), password.c_str()) != MOSQ_ERR_SUCCESS)
        return fail(ErrorKind::BadInput, "--mqtt-user: not accepted");
    }
    if (!options_.cafile.empty()) {
      const int rc = mosquitto_tls_set(client_, options_.cafile.c_str(), nullptr,
                                       options_.certfile.empty() ? nullptr : options_.certfile.c_str(),
                                       options_.keyfile.empty() ? nullptr : options_.keyfile.c_str(), nullptr);
      if (rc != MOSQ_ERR_SUCCESS)
        return fail(ErrorKind::BadInput, "--mqtt-cafile " + options_.cafile + ": " + mosquitto_strerror(rc));
    }
    const std::string offline = "Offline";
    mosquitto_will_set(client_, lwt_topic_.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    connect();
    return {};
  }

  void add_poll_fds(std::vector<pollfd>& fds) const override {
    const int fd = connected_socket();
    if (fd >= 0) fds.push_back({fd, static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0});
  }

  void handle(std::span<const pollfd> fds) override {
    const int fd = connected_socket();
    for (const pollfd& entry : fds) {
      if (fd < 0 || entry.fd != fd) continue;
      if (entry.revents & (POLLIN | POLLHUP | POLLERR)) loop_result(mosquitto_loop_read(client_, 1));
      if (socket_open_ && (entry.revents & POLLOUT)) loop_result(mosquitto_loop_write(client_, 1));
    }
    if (socket_open_) {
      if (mosquitto_want_write(client_)) loop_result(mosquitto_loop_write(client_, 1));
      loop_result(mosquitto_loop_misc(client_));
    }
    if (!socket_open_ && now_ms() >= retry_at_ms_) connect();
  }

  int wakeup_ms() const override {
    if (!socket_open_) {
      const std::uint64_t now = now_ms();
      return retry_at_ms_ > now ? static_cast<int>(retry_at_ms_ - now) : 0;
    }
    return 1000;  // keep-alive
  }

  void publish_press(const Press& press, const PressReport& report, const std::vector<ServiceRemote>& remotes) override {
    const std::string* remote = nullptr;
    const std::string* button = nullptr;
    if (report.button.found()) {
      remote = &remote_of(remotes, report.button).name;
      button = &button_of(remotes, report.button).name;
    }
    publish("tele/" + base_ + "/RESULT",
            irreceived_json(reported_decoding(report, remotes), timing_mark_count(press.durations_us), remote, button, report.repeat),
            false);
  }

  void shut_down() override {
    if (socket_open_) {
      mosquitto_publish(client_, nullptr, lwt_topic_.c_str(), 7, "Offline", 1, true);
      for (int i = 0; i < 10 && mosquitto_want_write(client_); ++i) mosquitto_loop_write(client_, 1);
      mosquitto_disconnect(client_);
      socket_open_ = false;
    }
  }

 private:
  int connected_socket() const { return socket_open_ ? mosquitto_socket(client_) : -1; }

  void connect() {
    const int rc = ever_tried_ ? mosquitto_reconnect(client_)
                               : mosquitto_connect(client_, options_.host.c_str(), options_.port, kMqttKeepAliveS);
    ever_tried_ = true;
    if (rc != MOSQ_ERR_SUCCESS) {
      log_line("cannot reach " + options_.host + ":" + std::to_string(options_.port) + ": " + mosquitto_strerror(rc) +
               "; trying again in " + std::to_string(retry_ms_) + " ms");
      back_off();
      return;
    }
    socket_open_ = true;
  }

  void back_off() {
    retry_at_ms_ = now_ms() + static_cast<std::uint64_t>(retry_ms_);
    retry_ms_ = std::min(retry_ms_ * 2, kMqttLongestRetryMs);
  }

  void loop_result(int rc) {
    if (rc == MOSQ_ERR_SUCCESS || !socket_open_) return;
    lost("connection to the broker lost: " + std::string(mosquitto_strerror(rc)));
  }

  void lost(const std::string& why) {
    if (!socket_open_) return;
    socket_open_ = false;
    online_ = false;
    log_line(why + "; trying again in " + std::to_string(retry_ms_) + " ms");
    back_off();
  }

  void on_connect(int rc) {
    if (rc != 0) {
      log_line("the broker refused the connection: " + std::string(mosquitto_connack_string(rc)));
      mosquitto_disconnect(client_);
      lost("refused");
      return;
    }
    log_line("connected to " + options_.host + ":" + std::to_string(options_.port));
    retry_ms_ = kMqttFirstRetryMs;
    online_ = true;
    mosquitto_subscribe(client_, nullptr, command_topic_.c_str(), 1);
    mosquitto_publish(client_, nullptr, lwt_topic_.c_str(), 6, "Online", 1, true);
    if (options_.discovery) send_discovery();
    while (!outbox_.empty()) {
      const Outgoing message = std::move(outbox_.front());
      outbox_.pop_front();
      publish(message.topic, message.payload, message.retain);
    }
  }

  void on_disconnect(int rc) {
    if (rc != 0) lost("connection to the broker lost: it disconnected");
  }

  void on_message(const mosquitto_message* message) {
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   message->payloadlen > 0 ? static_cast<std::size_t>(message->payloadlen) : 0);
    const std::string result_topic = "stat/" + base_ + "/RESULT";
    Result<IrSendRequest> request = read_irsend_json(payload);
    if (!request) {
      publish(result_topic, answer("Error", request.message()), false);
      return;
    }
    Result<ResolvedSend> resolved = resolve_irsend(*request, core_.remotes());
    if (!resolved) {
      publish(result_topic, answer("Error", resolved.message()), false);
      return;
    }
    // The answer is published once the LED has sent it: an answered command has been sent.
    Bridge* self = this;
    auto done = [self, result_topic](const Status& status) {
      self->publish(result_topic, status ? answer("Done") : answer("Error", status.message()), false);
    };
    const int repeats = std::max(request->repeats, resolved->min_repeat);
    if (resolved->owned) core_.send_owned(std::move(resolved->owned), repeats, done);
    else core_.send(*resolved->signal, repeats, done);
  }

  void send_discovery() {
    const json device{{"identifiers", json::array({"vantrel_" + base_})}, {"name", "Vantrel " + base_},
                      {"manufacturer", "Vantrel"}, {"model", "infrared bridge"}};
    auto common = [&](json config) {
      config["availability_topic"] = lwt_topic_;
      config["payload_available"] = "Online";
      config["payload_not_available"] = "Offline";
      config["device"] = device;
      return config;
    };
    json receiver = common({{"name", "Received"}, {"unique_id", "vantrel_" + base_ + "_received"},
                            {"state_topic", "tele/" + base_ + "/RESULT"},
                            {"value_template", "{{ value_json.IrReceived.Button | default(value_json.IrReceived.Protocol) }}"},
                            {"json_attributes_topic", "tele/" + base_ + "/RESULT"},
                            {"json_attributes_template", "{{ value_json.IrReceived | tojson }}"}});
    publish("homeassistant/sensor/vantrel_" + base_ + "/received/config", receiver.dump(-1, ' ', false, json::error_handler_t::replace), true);
    int index = 0;
    for (const ServiceRemote& remote : core_.remotes())
      for (const ServiceButton& button : remote.buttons) {
        const std::string object = "button_" + std::to_string(index++);
        json press{{"Remote", remote.name}, {"Button", button.name}};
        json config = common({{"name", remote.name + " " + button.name},
                              {"unique_id", "vantrel_" + base_ + "_" + object},
                              {"command_topic", command_topic_},
                              {"payload_press", press.dump(-1, ' ', false, json::error_handler_t::replace)}});
        publish("homeassistant/button/vantrel_" + base_ + "/" + object + "/config",
                config.dump(-1, ' ', false, json::error_handler_t::replace), true);
      }
  }

  struct Outgoing {
    std::string topic;
    std::string payload;
    bool retain;
  };

  void publish(const std::string& topic, const std::string& payload, bool retain) {
    if (online_) {
      const int rc = mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                       payload.data(), 1, retain);
      if (rc == MOSQ_ERR_SUCCESS) return;
    }
    if (outbox_.size() >= kMqttOutboxCapacity) {
      log_line("the broker is away and " + std::to_string(kMqttOutboxCapacity) +
               " messages wait: the oldest, on " + outbox_.front().topic + ", is dropped");
      outbox_.pop_front();
    }
    outbox_.push_back(Outgoing{topic, payload, retain});
  }

  MqttOptions options_;
  ServiceCore& core_;
  std::string base_, command_topic_, lwt_topic_;
  mosquitto* client_ = nullptr;
  bool socket_open_ = false;
  bool online_ = false;
  bool ever_tried_ = false;
  int retry_ms_ = kMqttFirstRetryMs;
  std::uint64_t retry_at_ms_ = 0;
  std::deque<Outgoing> outbox_;
};

}  // namespace

Result<ResolvedSend> resolve_irsend(const IrSendRequest& request, const std::vector<ServiceRemote>& remotes) {
  ResolvedSend out{nullptr, nullptr};
  if (request.kind == IrSendKind::Button) {
    const ServiceRemote* remote = find_service_remote(remotes, request.remote);
    if (remote == nullptr) return fail(ErrorKind::NotFound, "Remote: no remote \"" + request.remote + "\" is loaded");
    const ServiceButton* button = find_service_button(*remote, request.button);
    if (button == nullptr)
      return fail(ErrorKind::NotFound, "Button: " + remote->name + " has no button \"" + request.button + "\"");
    out.signal = button->signal.get();
    out.min_repeat = remote->min_repeat;
    return out;
  }
  out.owned = std::make_unique<Signal>();
  signal_clear(*out.owned);
  if (request.kind == IrSendKind::Raw) {
    for (std::size_t i = 0; i < request.raw_us.size(); ++i)
      if (!timing_append(out.owned->intro, i % 2 == 0, request.raw_us[i]))
        return fail(ErrorKind::Capacity, "Raw: more durations than a signal holds");
    out.owned->carrier_hz = request.carrier_hz;
    out.owned->duty = 0.33;
  } else {
    std::string error;
    if (!encode_protocol(request.protocol, request.parameters, *out.owned, error))
      return fail(ErrorKind::BadInput, "Protocol: " + error);
  }
  out.signal = out.owned.get();
  return out;
}

Result<std::unique_ptr<MqttBridge>> open_mqtt_bridge(const MqttOptions& options, ServiceCore& core) {
  auto bridge = std::make_unique<Bridge>(options, core);
  if (Status started = bridge->start(); !started) return started.error();
  return std::unique_ptr<MqttBridge>(std::move(bridge));
}
