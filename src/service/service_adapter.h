// The adapter as a service uses it: a receiver that delivers marks and
// spaces as they come, and a transmitter that sends a Signal. One thread owns
// it; the rest reach it through that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "signal/signal.h"

// Where the received entries go, one at a time, in order.
class EntrySink {
 public:
  virtual void entry(bool mark, std::uint32_t duration_us) = 0;

 protected:
  ~EntrySink() = default;
};

struct ReceiveState {
  std::uint32_t silent_us;  // how long the line has been dark since the last entry delivered
  bool ended;               // no more will come (the simulated input has been sent)
};

class ServiceAdapter {
 public:
  virtual ~ServiceAdapter() = default;

  // A descriptor that turns readable when entries wait; -1 when the adapter is polled by time.
  virtual int wait_fd() const { return -1; }
  // How long the owner may sleep before calling receive again, in milliseconds (-1: until wait_fd).
  virtual int wakeup_ms() const = 0;
  // Delivers what has been received since the last call, a bounded number of entries a call.
  virtual Result<ReceiveState> receive(EntrySink& sink) = 0;
  // Sends the signal's intro, then its repeat (or the intro again) repeats
  // more times; returns how long the LED is still busy with it from now, its
  // last gap included, in microseconds (0 once a device's write has returned).
  // held: more frames of the same button follow at once (SEND_START), so the
  // last frame's gap is its own and no pause is written after it.
  virtual Result<std::uint64_t> send(const Signal& signal, int repeats, bool held = false) = 0;
  // Chooses the transmitters that send (bit n-1 for transmitter n; 0: a
  // number that is none); the error is lircd's line for the client.
  virtual Status set_transmitters(std::uint32_t) {
    return fail(ErrorKind::Unsupported, "hardware does not support multiple transmitters");
  }
  // The name the log gives it.
  virtual std::string describe() const = 0;
};

// The simulated adapter: the virtual remote sends the mode2 file at input_path
// once (empty: nothing), read a line at a time; the virtual LED appends what it
// sends to output_path (empty: nowhere) as mode2 with "space 100000" after each
// signal. Paced, the input arrives in real time from the moment of creation;
// otherwise as fast as it is read, in virtual time.
Result<std::unique_ptr<ServiceAdapter>> open_simulated_adapter(const std::string& input_path,
                                                               const std::string& output_path, bool paced);
// The same with the input given as mode2 text; input_name names it in errors.
Result<std::unique_ptr<ServiceAdapter>> open_simulated_adapter_text(std::string input, std::string input_name,
                                                                    const std::string& output_path, bool paced);

// The timings one send puts out: the intro, then repeats copies of the repeat
// (or of the intro); the time it takes with its frames' gaps, in microseconds.
// Marks and spaces alternate: a frame that ends on its mark is followed by
// kFrameJoinGapUs before the next.
inline constexpr std::uint32_t kFrameJoinGapUs = 40000;
template <class Emit>
std::uint64_t for_each_sent_entry(const Signal& signal, int repeats, Emit&& emit) {
  std::uint64_t total = 0;
  const TimingSequence& again = signal.repeat.count() > 0 ? signal.repeat : signal.intro;
  for (int copy = 0; copy <= repeats; ++copy) {
    const TimingSequence& frame = copy == 0 && signal.intro.count() > 0 ? signal.intro : again;
    const std::uint32_t count = frame.count();
    for (std::uint32_t i = 0; i < count; ++i) {
      emit(timing_is_mark(i), frame.durations_us[i]);
      total += frame.durations_us[i];
    }
    if (count % 2 == 1 && copy < repeats) {
      emit(false, kFrameJoinGapUs);
      total += kFrameJoinGapUs;
    }
  }
  return total;
}
