// The received stream as presses: entries from the adapter go through the
// splitter, each press is matched and counted, and handed on as it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/press_match.h"
#include "service/press_splitter.h"
#include "service/service_adapter.h"
#include "service/service_remotes.h"

class PressReceiver final : public EntrySink {
 public:
  using OnPress = std::function<void(const Press&, const PressReport&)>;
  PressReceiver(const std::vector<ServiceRemote>& remotes, OnPress on_press)
      : remotes_(remotes), on_press_(std::move(on_press)) {}

  void entry(bool mark, std::uint32_t duration_us) override;
  // The line has been dark this long since the last entry.
  void idle(std::uint32_t silent_us);
  // A press has begun and not yet ended.
  bool receiving() const { return splitter_.receiving(); }
  // While deaf (the LED is sending), what comes in counts as silence.
  void set_deaf(bool deaf) { deaf_ = deaf; }
  std::uint64_t now_us() const { return splitter_.now_us(); }
  // The remotes changed: a hold in progress no longer names a button.
  void forget_hold() { holds_ = HoldCounter{}; }

 private:
  void report(const Press& press);

  const std::vector<ServiceRemote>& remotes_;
  OnPress on_press_;
  PressSplitter splitter_;
  HoldCounter holds_;
  bool deaf_ = false;
};

// The press as listen prints it: "TIME PROTOCOL P=V ..." (or the generic
// line), " = REMOTE BUTTON" when a button matches, " (repeat N)" while held.
// TIME is the press's end in seconds since the stream began.
std::string format_listen_line(const Press& press, const PressReport& report,
                               const std::vector<ServiceRemote>& remotes);

// What a press is said to be: its own decoding; the button's where it matched
// it by its timings as a sibling protocol (NEC2 for NEC1's first frame, told
// apart only by what follows) or continues its hold saying nothing of its own
// (NEC's repeat frame).
const ProtocolDecoding& reported_decoding(const PressReport& report, const std::vector<ServiceRemote>& remotes);

// "NEC1 D=4 F=8", or for a press no protocol explains the generic line,
// "unknown: pulse distance, 32 bits, lsb 04 FB 08 F7".
std::string describe_press(const Press& press, const ProtocolDecoding& decoding);
