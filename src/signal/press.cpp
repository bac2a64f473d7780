#include "signal/press.h"

#include <algorithm>
#include <cmath>


PressParting part_presses(std::span<const std::uint32_t> durations_us, std::span<Press> out) {
  std::uint32_t longest_pause = 0;
  for (std::size_t i = 1; i < durations_us.size(); i += 2)
    if (durations_us[i] < kLeastSilenceUs) longest_pause = std::max(longest_pause, durations_us[i]);
  const double least = std::max<double>(kLeastSilenceUs, kSilenceOverPause * longest_pause);
  PressParting parting{0, static_cast<std::uint32_t>(std::ceil(least)), false};
  const auto count = static_cast<std::uint32_t>(durations_us.size());
  std::uint32_t first = 0;
  while (first < count) {
    std::uint32_t end = first + 1;  // past the last mark seen
    std::uint32_t i = first + 1;
    for (; i < count; i += 2) {
      if (durations_us[i] >= least) break;
      if (i + 1 < count) end = i + 2;
    }
    if (parting.count == out.size()) {
      parting.more = true;
      break;
    }
    out[parting.count++] = {first, end, i >= count};
    first = i + 1;
  }
  return parting;
}
