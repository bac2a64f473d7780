// A received press said as a protocol and matched against the loaded
// remotes' buttons, and the repeat counter of a button held down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "irp/protocol_engine.h"
#include "service/press_splitter.h"
#include "service/service_remotes.h"

// A press that begins within this of the end of the one before continues the
// same hold when it says the same or nothing of its own (NEC's repeat frame):
// longer than the gap between the frames of any held remote (about 100 ms).
inline constexpr std::uint64_t kHoldGapUs = 150000;

struct ButtonRef {
  int remote = -1;  // index into the remotes; -1: none
  int button = -1;
  bool found() const { return remote >= 0; }
};

// The remote and the button a found reference names.
inline const ServiceRemote& remote_of(const std::vector<ServiceRemote>& remotes, ButtonRef ref) {
  return remotes[static_cast<std::size_t>(ref.remote)];
}
inline const ServiceButton& button_of(const std::vector<ServiceRemote>& remotes, ButtonRef ref) {
  return remote_of(remotes, ref).buttons[static_cast<std::size_t>(ref.button)];
}

struct PressMatch {
  ProtocolDecoding decoding;  // protocol nullptr when none fits
  ButtonRef button;
};

// What the protocol engine says the press is, and the first button that
// decodes to the same protocol and parameters (a toggle bit aside) or whose
// first frame the press's first frame matches within the receiver's tolerance.
PressMatch match_press(std::span<const std::uint32_t> press_us, const std::vector<ServiceRemote>& remotes);

// The same protocol and parameters; a toggle parameter (T) may differ, as it
// changes from one press to the next.
bool same_decoding(const ProtocolDecoding& a, const ProtocolDecoding& b);

// One press as it is reported: the button it stands for (its own, or the one
// held down when it continues a hold) and how many presses of the hold came before.
struct PressReport {
  PressMatch match;
  ButtonRef button;
  int repeat;
};

class HoldCounter {
 public:
  PressReport note(const Press& press, const PressMatch& match);

 private:
  ButtonRef held_;
  std::uint64_t last_end_us_ = 0;
  int repeat_ = 0;
};

// A 64-bit number for a decoding: the parameters but a toggle, 16 bits each
// in the table's order, the last lowest; 0 when nothing decoded.
std::uint64_t decoding_code(const ProtocolDecoding& decoding);
