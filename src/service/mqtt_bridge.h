// The service's MQTT door, as Tasmota's infrared bridges speak it:
// cmnd/NAME/IRsend in, stat/NAME/RESULT for every answer, tele/NAME/RESULT
// for every press received, tele/NAME/LWT Online (Offline as the last will),
// and Home Assistant's discovery messages when asked.
#pragma once

#include <poll.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "service/press_match.h"
#include "service/service_core.h"
#include "service/service_options.h"

// Reconnecting waits this long at first, twice as long after each failure, at most the most.
inline constexpr int kMqttFirstRetryMs = 1000;
inline constexpr int kMqttLongestRetryMs = 30000;
inline constexpr int kMqttKeepAliveS = 30;
// Messages kept while the broker is away, and commands waiting to be taken;
// beyond it the oldest is dropped, and the log says so.
inline constexpr std::size_t kMqttOutboxCapacity = 256;

class MqttBridge {
 public:
  virtual ~MqttBridge() = default;
  virtual void add_poll_fds(std::vector<pollfd>& fds) const = 0;
  virtual void handle(std::span<const pollfd> fds) = 0;
  virtual int wakeup_ms() const = 0;
  virtual void publish_press(const Press& press, const PressReport& report,
                             const std::vector<ServiceRemote>& remotes) = 0;
  // Offline, then disconnects.
  virtual void shut_down() = 0;
};

// Connects (or keeps trying, with back-off) to the broker; commands go to core.
// An error only for what no retry can mend (an unreadable password file, a bad TLS file).
Result<std::unique_ptr<MqttBridge>> open_mqtt_bridge(const MqttOptions& options, ServiceCore& core);

// The request's signal, or the loaded button's; an error naming what is wrong.
struct ResolvedSend {
  const Signal* signal;            // a loaded button's, or owned's
  std::unique_ptr<Signal> owned;
  int min_repeat = 0;  // the loaded remote's
};
struct IrSendRequest;
Result<ResolvedSend> resolve_irsend(const IrSendRequest& request, const std::vector<ServiceRemote>& remotes);
