#include "service/mqtt_bridge.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>

#include "formats/format_codec.h"
#include "service/irsend_json.h"
#include "service/press_receiver.h"

namespace {

using nlohmann::json;

void log_line(const std::string& text) { std::fprintf(stderr, "vantrel-cli: mqtt: %s\n", text.c_str()); }

std::string answer(const char* state, const std::string& reason = {}) {
  json body{{"IRSend", state}};
  if (!reason.empty()) body["Reason"] = reason;
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// libmosquitto's network thread connects, reconnects with back-off and
// receives; what it hears is handed to the owner's thread through a queue and
// a pipe that wakes the owner's poll, so that the service's state is touched
// by one thread only and a broker that is slow to answer holds nothing up.
class Bridge final : public MqttBridge {
 public:
  Bridge(const MqttOptions& options, ServiceCore& core) : options_(options), core_(core) {
    base_ = options.topic;
    command_topic_ = "cmnd/" + base_ + "/IRsend";
    lwt_topic_ = "tele/" + base_ + "/LWT";
  }
  ~Bridge() override {
    if (client_ != nullptr) {
      mosquitto_disconnect(client_);
      mosquitto_loop_stop(client_, true);
      mosquitto_destroy(client_);
    }
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }

  Status start() {
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return fail(ErrorKind::Io, "mqtt: pipe: " + std::string(std::strerror(errno)));
    mosquitto_lib_init();
    const std::string id = "vantrel-" + base_;
    client_ = mosquitto_new(id.c_str(), true, this);
    if (client_ == nullptr) return fail(ErrorKind::Io, "mqtt: cannot make a client");
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int rc) {
      static_cast<Bridge*>(self)->post(Event{Event::Connected, rc, {}});
    });
    mosquitto_disconnect_callback_set(client_, [](mosquitto*, void* self, int rc) {
      static_cast<Bridge*>(self)->post(Event{Event::Disconnected, rc, {}});
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
      const std::size_t size = message->payloadlen > 0 ? static_cast<std::size_t>(message->payloadlen) : 0;
      // Beyond what the reader takes, a payload is refused there; keep only that much more.
      const std::size_t kept = std::min(size, kMaxIrSendPayload + 1);
      static_cast<Bridge*>(self)->post(
          Event{Event::Message, 0, std::string(static_cast<const char*>(message->payload), kept)});
    });
    mosquitto_log_callback_set(client_, [](mosquitto*, void* self, int level, const char* text) {
      if (level == MOSQ_LOG_ERR || level == MOSQ_LOG_WARNING)
        static_cast<Bridge*>(self)->post(Event{Event::Log, level, text});
    });
    if (!options_.user.empty()) {
      Result<std::string> read = read_whole_file(options_.password_file.c_str());
      if (!read) return fail(ErrorKind::Io, "--mqtt-password-file " + options_.password_file + ": " + read.message());
      std::string password = std::move(read).value();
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
    mosquitto_reconnect_delay_set(client_, kMqttFirstRetryMs / 1000 > 0 ? kMqttFirstRetryMs / 1000 : 1,
                                  kMqttLongestRetryMs / 1000, true);
    const int rc = mosquitto_connect_async(client_, options_.host.c_str(), options_.port, kMqttKeepAliveS);
    if (rc != MOSQ_ERR_SUCCESS)
      log_line("cannot reach " + options_.host + ":" + std::to_string(options_.port) + ": " + mosquitto_strerror(rc) +
               "; trying again with back-off");
    const int started = mosquitto_loop_start(client_);
    if (started != MOSQ_ERR_SUCCESS) return fail(ErrorKind::Io, std::string("mqtt: ") + mosquitto_strerror(started));
    return {};
  }

  void add_poll_fds(std::vector<pollfd>& fds) const override { fds.push_back({wake_[0], POLLIN, 0}); }

  void handle(std::span<const pollfd>) override {
    char drain[256];
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    std::deque<Event> events;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events.swap(events_);
    }
    if (const unsigned dropped = dropped_events_.exchange(0); dropped > 0)
      log_line(std::to_string(dropped) + " messages from the broker came faster than they were taken, and were dropped");
    for (Event& event : events) {
      switch (event.kind) {
        case Event::Connected: on_connect(event.code); break;
        case Event::Disconnected: on_disconnect(event.code); break;
        case Event::Message: on_message(event.text); break;
        case Event::Log: log_line(event.text); break;
      }
    }
  }

  int wakeup_ms() const override { return -1; }

  void publish_press(const Press& press, const PressReport& report, const std::vector<ServiceRemote>& remotes) override {
    const std::string* remote = nullptr;
    const std::string* button = nullptr;
    if (report.button.found()) {
      remote = &remote_of(remotes, report.button).name;
      button = &button_of(remotes, report.button).name;
    }
    publish("tele/" + base_ + "/RESULT",
            irreceived_json(reported_decoding(report, remotes), timing_mark_count(press.durations_us), remote, button,
                            report.repeat),
            false);
  }

  void shut_down() override {
    if (online_) {
      int mid = 0;
      mosquitto_publish(client_, &mid, lwt_topic_.c_str(), 7, "Offline", 1, true);
      // The network thread sends it; a moment for it before the connection goes.
      for (int i = 0; i < 50 && mosquitto_want_write(client_); ++i) usleep(2000);
      usleep(20000);
    }
    online_ = false;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
  }

 private:
  struct Event {
    enum Kind { Connected, Disconnected, Message, Log } kind;
    int code;
    std::string text;
  };

  // From the network thread: bounded, the oldest message dropped first with a line in the log.
  void post(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (events_.size() >= kMqttOutboxCapacity) {
        events_.pop_front();
        ++dropped_events_;
      }
      events_.push_back(std::move(event));
    }
    (void)!write(wake_[1], "x", 1);
  }

  void on_connect(int rc) {
    if (rc != 0) {
      log_line("the broker refused the connection: " + std::string(mosquitto_connack_string(rc)) +
               "; trying again with back-off");
      return;
    }
    log_line("connected to " + options_.host + ":" + std::to_string(options_.port));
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
    online_ = false;
    if (rc != 0) log_line("connection to the broker lost; trying again with back-off");
  }

  void on_message(const std::string& payload) {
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
    // The answer is published once the LED has the signal: an answered command has been sent.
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
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::deque<Event> events_;
  std::atomic<unsigned> dropped_events_{0};
  bool online_ = false;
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
    if (Status encoded = encode_protocol(request.protocol, request.parameters, *out.owned); !encoded)
      return fail(ErrorKind::BadInput, "Protocol: " + encoded.message());
  }
  out.signal = out.owned.get();
  return out;
}

Result<std::unique_ptr<MqttBridge>> open_mqtt_bridge(const MqttOptions& options, ServiceCore& core) {
  auto bridge = std::make_unique<Bridge>(options, core);
  if (Status started = bridge->start(); !started) return started.error();
  return std::unique_ptr<MqttBridge>(std::move(bridge));
}
