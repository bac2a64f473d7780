#include "capture/glitch_filter.h"

#include <cstring>

#include "capture/edge_scan.h"
#include "model/sample_store.h"

std::int32_t longest_glitch_run(std::int32_t rate, std::int32_t filler_freq_max) {
  if (rate <= 0 || filler_freq_max <= 0) return 0;
  const std::int64_t shortest_carrier_run = rate / (4 * static_cast<std::int64_t>(filler_freq_max));
  return shortest_carrier_run > 1 ? static_cast<std::int32_t>(shortest_carrier_run - 1) : 0;
}

std::uint32_t filter_glitches(std::int32_t longest_glitch) {
  if (longest_glitch <= 0) return 0;
  std::uint32_t merged = 0;
  // The last edge that still stands, and the one before it; -1 stands for
  // the start of the buffer. A merge removes the last edge and the new one,
  // and the run before then reaches on: it was long, so it never merges itself.
  std::int64_t last_edge = -1;
  std::int64_t edge_before = -1;
  for_each_edge(AnyChange, [&](std::uint32_t i, std::int32_t) {
    const std::int64_t length = static_cast<std::int64_t>(i) - last_edge;
    // The run from the start of the buffer has no level before it to join.
    if (last_edge >= 0 && length <= longest_glitch) {
      const auto start = static_cast<std::uint32_t>(last_edge + 1);
      std::memset(SampleBuffer + start, SampleBuffer[last_edge], i - start + 1);
      last_edge = edge_before;
      ++merged;
      return;
    }
    edge_before = last_edge;
    last_edge = i;
  });
  return merged;
}
