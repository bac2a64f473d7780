#include "formats/press_recording.h"

#include <algorithm>
#include <vector>

#include "formats/signal_frames.h"
#include "signal/code_layout.h"
#include "signal/compare.h"
#include "signal/frame_split.h"

namespace {

// A repeat frame this many times shorter than the first frame (NEC's: 3
// entries after 67) is what a held button sends, not a part of the press.
constexpr std::size_t kRepeatFrameShorterBy = 4;

// Entries a repeat frame may lack or add (a header pair and a foot pair).
constexpr std::size_t kSameFrameLengthSlack = 4;

struct Part {
  std::size_t begin, end;  // entries [begin, end) without the pause after them
};

std::vector<Part> parts_of(std::span<const std::uint32_t> durations) {
  std::vector<Part> parts;
  for (std::size_t begin = 0; begin < durations.size();) {
    const std::size_t pause = next_pause(durations, begin, kFrameGapUs);
    parts.push_back({begin, pause});
    begin = pause + 1;
  }
  return parts;
}

bool is_one_press(std::span<const std::uint32_t> durations) {
  const std::vector<Part> parts = parts_of(durations);
  if (parts.size() < 2) return false;
  auto entries = [&](const Part& part) { return durations.subspan(part.begin, part.end - part.begin); };
  const std::span<const std::uint32_t> first = entries(parts[0]), second = entries(parts[1]);
  if (second.size() * kRepeatFrameShorterBy <= first.size()) return false;
  // A frame of the first one's length, its data the same or not (a repeat
  // without the header or the foot, another button's repeat frame): parts of
  // one press have lengths of their own.
  const std::size_t longer = std::max(first.size(), second.size()), shorter = std::min(first.size(), second.size());
  if (longer - shorter <= kSameFrameLengthSlack) return false;
  for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
    const bool leader = parts[p].end - parts[p].begin == 1;
    if (durations[parts[p].end] > (leader ? kLongestLeaderPauseUs : kLongestInnerPauseUs)) return false;
  }
  return true;
}

}  // namespace

bool signal_from_press(std::span<const std::uint32_t> durations_us, double carrier_hz, double duty, Signal& out) {
  if (!is_one_press(durations_us)) return signal_from_recording(durations_us, carrier_hz, duty, out);
  signal_clear(out);
  out.carrier_hz = carrier_hz;
  out.duty = duty;
  for (std::size_t i = 0; i < durations_us.size(); ++i)
    if (!timing_append(out.intro, timing_is_mark(static_cast<std::uint32_t>(i)), durations_us[i])) return false;
  out.repeat = out.intro;
  return true;
}

std::vector<std::uint32_t> press_durations(const Signal& signal) {
  const std::span<const std::uint32_t> intro = timing_entries(signal.intro), repeat = timing_entries(signal.repeat);
  if (intro.empty()) return {repeat.begin(), repeat.end()};
  std::vector<std::uint32_t> durations(intro.begin(), intro.end());
  if (repeat.empty() || timing_equal(signal.intro, signal.repeat)) return durations;
  if (durations.size() % 2 == 1) durations.push_back(static_cast<std::uint32_t>(kCopyPauseMs * 1000));
  durations.insert(durations.end(), repeat.begin(), repeat.end());
  return durations;
}

std::string unnamed_button(std::size_t index) { return "Button " + std::to_string(index + 1); }
