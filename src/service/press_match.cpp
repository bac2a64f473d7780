#include "service/press_match.h"

#include <cstring>

#include "signal/compare.h"

namespace {

bool is_toggle(const ProtocolParameter& parameter) { return std::strcmp(parameter.name, "T") == 0; }

const ProtocolParameter* parameter_named(const ProtocolParameters& parameters, const char* name) {
  for (int i = 0; i < parameters.count && i < kMaxProtocolParameters; ++i)
    if (std::strcmp(parameters.items[i].name, name) == 0) return &parameters.items[i];
  return nullptr;
}

bool contains(const ProtocolDecoding& a, const ProtocolDecoding& b) {
  for (int i = 0; i < a.parameters.count && i < kMaxProtocolParameters; ++i) {
    const ProtocolParameter& mine = a.parameters.items[i];
    if (is_toggle(mine)) continue;
    const ProtocolParameter* theirs = parameter_named(b.parameters, mine.name);
    if (theirs == nullptr || theirs->value != mine.value) return false;
  }
  return true;
}

// The press's first frame against the button's: as many entries as the
// button's first frame has, and then a pause or the press's end.
bool timings_match(std::span<const std::uint32_t> press_us, const Signal& signal) {
  const TimingSequence& first = signal.intro.count() > 0 ? signal.intro : signal.repeat;
  const auto expected = without_final_gap(timing_entries(first));
  if (expected.empty() || press_us.size() < expected.size()) return false;
  if (press_us.size() > expected.size() && press_us[expected.size()] < kFrameStartGapUs) return false;
  return compare_timings(expected, press_us.first(expected.size()), kReceiverTolerance).within;
}

}  // namespace

bool same_decoding(const ProtocolDecoding& a, const ProtocolDecoding& b) {
  if (a.protocol == nullptr || b.protocol == nullptr || std::strcmp(a.protocol, b.protocol) != 0) return false;
  return contains(a, b) && contains(b, a);
}

PressMatch match_press(std::span<const std::uint32_t> press_us, const std::vector<ServiceRemote>& remotes) {
  PressMatch match{};
  if (!decode_timings(press_us, 0, match.decoding)) match.decoding.protocol = nullptr;
  for (std::size_t r = 0; r < remotes.size(); ++r) {
    const auto& buttons = remotes[r].buttons;
    for (std::size_t b = 0; b < buttons.size(); ++b) {
      const ServiceButton& button = buttons[b];
      // A lone frame may decode as a sibling protocol (NEC2 for NEC1's first
      // frame, told apart by what follows), so the timings are compared too.
      if (same_decoding(match.decoding, button.decoding) || timings_match(press_us, *button.signal)) {
        match.button = ButtonRef{static_cast<int>(r), static_cast<int>(b)};
        return match;
      }
    }
  }
  return match;
}

PressReport HoldCounter::note(const Press& press, const PressMatch& match) {
  const bool soon = held_.found() && press.start_us >= last_end_us_ && press.start_us - last_end_us_ <= kHoldGapUs;
  const bool says_nothing_else = !match.button.found() && match.decoding.protocol == nullptr;
  const bool same_button = match.button.found() && match.button.remote == held_.remote &&
                           match.button.button == held_.button;
  last_end_us_ = press.end_us;
  if (soon && (same_button || says_nothing_else)) return PressReport{match, held_, ++repeat_};
  held_ = match.button;
  repeat_ = 0;
  return PressReport{match, held_, 0};
}

std::uint64_t decoding_code(const ProtocolDecoding& decoding) {
  if (decoding.protocol == nullptr) return 0;
  std::uint64_t code = 0;
  for (int i = 0; i < decoding.parameters.count && i < kMaxProtocolParameters; ++i) {
    if (is_toggle(decoding.parameters.items[i])) continue;
    code = (code << 16) | (static_cast<std::uint64_t>(decoding.parameters.items[i].value) & 0xffff);
  }
  return code;
}
