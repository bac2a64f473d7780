// The one set of operations behind every front door of the service (the
// lircd socket, MQTT): sending a button or a signal, holding one down,
// listing the remotes. It owns the adapter and the receiver, and keeps the
// rule that a send and a press being received never interleave: a send waits
// until the press being received has ended (at most kMaxSendWaitUs), and
// while the LED sends, what the receiver gets counts as silence.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "service/press_receiver.h"
#include "service/service_adapter.h"
#include "service/service_remotes.h"

// How long a send waits for a press being received to end before it goes ahead.
inline constexpr std::uint64_t kMaxSendWaitUs = 500000;
// Sends that may wait at once; one more is refused with an error.
inline constexpr std::size_t kMaxWaitingSends = 1024;
// The most frames a button held by SEND_START sends before it lets go by itself.
inline constexpr int kMaxHeldFrames = 600;

class ServiceCore {
 public:
  // Called once the LED has the signal (a LIRC device: once it has sent it), or the send failed.
  using Done = std::function<void(const Status&)>;
  // Every press received, as it ends.
  using OnPress = std::function<void(const Press&, const PressReport&)>;

  ServiceCore(std::vector<ServiceRemote> remotes, std::unique_ptr<ServiceAdapter> adapter, OnPress on_press);

  const std::vector<ServiceRemote>& remotes() const { return remotes_; }
  // Puts remote in place of the one at index, or after the others (index
  // remotes().size()). A send or a held button of the old one still goes out
  // whole: the old remote is kept until nothing is being sent.
  void set_remote(std::size_t index, ServiceRemote remote);
  ServiceAdapter& adapter() { return *adapter_; }

  // Queues a send of signal, its intro and then repeats more frames. The
  // signal must live until done is called (a loaded button's does).
  void send(const Signal& signal, int repeats, Done done);
  // The same for a signal the core keeps until it is sent.
  void send_owned(std::unique_ptr<Signal> signal, int repeats, Done done);

  // Holds a button down until release() or kMaxHeldFrames, whoever asked:
  // lircd's clients let go of their connection at once.
  Status hold(const ServiceButton& button, int min_repeats);
  // Lets go of the button held (only the one named, when button is not null),
  // once it has sent its min_repeats repeat frames.
  Status release(const ServiceButton* button);

  // Receives and sends what is due now; false with the error when the adapter failed.
  Status step();
  // Milliseconds until step has something to do (-1: only when the adapter's descriptor turns readable).
  int wakeup_ms() const;
  bool receiving() const { return receiver_.receiving(); }
  // Something is being sent or waits to be (a held button's repeats owed included).
  bool sending() const { return busy_ || !jobs_.empty() || held_ != nullptr; }

 private:
  struct Job {
    const Signal* signal;
    std::shared_ptr<Signal> owned;
    int repeats;
    Done done;
    bool held = false;  // a frame of the button held down, more to follow
  };
  Status start_next(std::uint64_t now_us);

  std::vector<ServiceRemote> remotes_;
  // Remotes replaced while their signals were queued or held (a moved remote keeps its buttons where they are).
  std::vector<ServiceRemote> retired_;
  std::unique_ptr<ServiceAdapter> adapter_;
  PressReceiver receiver_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  std::uint64_t busy_until_us_ = 0;
  std::uint64_t waiting_since_us_ = 0;
  // The button held down: its repeat frames go out one by one between the other sends.
  const ServiceButton* held_ = nullptr;
  std::shared_ptr<Signal> held_repeat_;
  int held_frames_ = 0;
  int held_min_repeats_ = 0;
  bool releasing_ = false;
};

std::uint64_t service_clock_us();
