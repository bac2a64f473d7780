// The service's web door: the page embedded from web/ and a JSON interface
// (send, learn, rename, delete, plot, export, import, air conditioners) with a
// stream of server-sent events. The HTTP library's threads read and write the
// connections; everything that touches the service core or the adapter runs
// on the owner's thread, handed over through a queue and a pipe that wakes
// its poll, so that a slow client holds up nothing but its own connection.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "service/press_match.h"
#include "service/service_core.h"
#include "service/service_options.h"

// Timing and capacity of the web door.
inline constexpr int kHttpWorkers = 96;              // threads answering connections
inline constexpr int kMaxEventStreams = 64;           // open event streams; more are refused (503)
inline constexpr std::size_t kEventBacklog = 512;     // events kept for streams that fall behind
inline constexpr auto kHttpReadTimeout = std::chrono::seconds(5);
inline constexpr auto kHttpWriteTimeout = std::chrono::seconds(5);
inline constexpr auto kKeepAliveInterval = std::chrono::seconds(15);   // ": keep-alive" on an idle stream
inline constexpr auto kEventPoll = std::chrono::milliseconds(500);     // how long a stream waits between checks
inline constexpr auto kServiceAnswerTimeout = std::chrono::seconds(30);  // a call the core does not answer
inline constexpr auto kLearnTimeout = std::chrono::seconds(20);          // waiting for the press to learn

// What the page is told about the service.
struct HttpServiceInfo {
  std::string language;  // "en" or "ru"
  std::string version;
};

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  virtual void add_poll_fds(std::vector<pollfd>& fds) const = 0;
  // Runs the work the connections handed over.
  virtual void handle(std::span<const pollfd> fds) = 0;
  // Milliseconds until a learn gives up (-1: nothing due).
  virtual int wakeup_ms() const = 0;
  // Every press received. True when a learn took it: it is then reported nowhere else.
  virtual bool on_press(const Press& press, const PressReport& report) = 0;
  // Stops answering; calls still open are answered that the service stops.
  virtual void shut_down() = 0;
};

// Reads the token file, binds the address and starts answering. An error
// naming the address or the file.
Result<std::unique_ptr<HttpServer>> open_http_server(const HttpOptions& options, ServiceCore& core,
                                                     HttpServiceInfo info);
