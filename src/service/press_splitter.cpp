#include "service/press_splitter.h"

#include <algorithm>

bool PressSplitter::finish(std::uint32_t silence_us, bool cut, Press& press) {
  if (count_ % 2 == 0) --count_;  // the entries up to the last mark
  std::uint64_t end = start_us_;
  for (std::size_t i = 0; i < count_; ++i) end += durations_[i];
  if (!cut) durations_[count_++] = std::min(silence_us, kPressSilenceUs);
  press = Press{{durations_, count_}, start_us_, end, cut};
  pending_ = true;
  return true;
}

bool PressSplitter::add(bool mark, std::uint32_t duration_us, Press& press) {
  if (pending_) {
    count_ = 0;
    pending_ = false;
  }
  if (duration_us == 0) return false;
  const std::uint64_t entry_start = clock_us_;
  clock_us_ += duration_us;
  if (count_ == 0) {
    if (!mark) return false;
    start_us_ = entry_start;
    durations_[count_++] = duration_us;
    return false;
  }
  const bool last_is_mark = count_ % 2 == 1;
  if (last_is_mark == mark) {
    const std::uint64_t joined = std::uint64_t{durations_[count_ - 1]} + duration_us;
    durations_[count_ - 1] = static_cast<std::uint32_t>(std::min<std::uint64_t>(joined, UINT32_MAX));
  } else {
    durations_[count_++] = duration_us;
  }
  if (!mark && durations_[count_ - 1] >= kPressSilenceUs) return finish(durations_[count_ - 1], false, press);
  if (mark && count_ >= kMaxPressEntries - 1) return finish(0, true, press);
  return false;
}

bool PressSplitter::idle(std::uint32_t silent_us, Press& press) {
  if (pending_) {
    count_ = 0;
    pending_ = false;
  }
  if (count_ == 0) return false;
  const std::uint64_t silence = silent_us + (count_ % 2 == 0 ? std::uint64_t{durations_[count_ - 1]} : 0);
  if (silence < kPressSilenceUs) return false;
  // The clock moves when the receiver reports the space itself.
  return finish(static_cast<std::uint32_t>(std::min<std::uint64_t>(silence, UINT32_MAX)), false, press);
}
