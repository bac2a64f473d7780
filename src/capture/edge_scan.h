// Finding the edges of the SampleBuffer 64 pairs at a time: the analysis's
// passes look at every pair of neighbouring samples, but edges are few, so
// each block of pairs is tested at once and only its edges are visited.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/interval_histogram.h"
#include "model/sample_store.h"

namespace edge_scan {

inline constexpr std::uint32_t kBlock = 64;
static_assert(kSampleCapacity % kBlock == 0);

// Bit k is set when samples[k] is 0, for k < 64.
inline std::uint64_t zero_samples(const std::uint8_t* samples) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (std::uint32_t k = 0; k < kBlock; ++k) mask |= static_cast<std::uint64_t>(samples[k] == 0) << k;
  return mask;
#endif
}

}  // namespace edge_scan

// Calls on_edge(i, run) for every pair i (sample i and sample i + 1 of the
// SampleBuffer, i + 1 < kSampleCapacity) that is an edge of mode, in order;
// run is the pair's run value: the pairs since the previous edge that were
// none (all before it, for the first edge). on_edge may rewrite samples up to
// and including i: each block's edges are found before any of them is visited.
template <class OnEdge>
void for_each_edge(EdgeMode mode, OnEdge&& on_edge) {
  if (mode != PulseStart && mode != AnyChange) return;
  std::int64_t previous = -1;
  std::uint64_t zero = edge_scan::zero_samples(SampleBuffer);
  for (std::uint32_t base = 0; base < kSampleCapacity; base += edge_scan::kBlock) {
    const bool last_block = base + edge_scan::kBlock == kSampleCapacity;
    // The last block has no sample after it, and so one pair fewer.
    const std::uint64_t following = last_block ? 0 : edge_scan::zero_samples(SampleBuffer + base + edge_scan::kBlock);
    const std::uint64_t next_zero = (zero >> 1) | (following << 63);
    std::uint64_t edges = mode == PulseStart ? ~zero & next_zero : zero ^ next_zero;
    if (last_block) edges &= ~(std::uint64_t{1} << 63);
    while (edges != 0) {
      const std::uint32_t i = base + static_cast<std::uint32_t>(__builtin_ctzll(edges));
      on_edge(i, static_cast<std::int32_t>(static_cast<std::int64_t>(i) - previous - 1));
      previous = i;
      edges &= edges - 1;
    }
    zero = following;
  }
}
