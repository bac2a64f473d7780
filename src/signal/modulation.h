// A modulated waveform as samples (light 0, dark anything else, as the
// synthesis lays it out) and as what an infrared LED is told to send: marks
// and spaces, with the carrier's pulses joined into marks, and the carrier.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

struct CarrierMeasure {
  double period_samples;  // mean distance of successive pulse starts within a mark; 0 without a carrier
  double duty;            // fraction of that period that is light; 0 without a carrier
};

// Pulse starts closer than 200 us belong to one carrier; fewer than four such
// periods are no carrier.
CarrierMeasure measure_carrier(std::span<const std::uint8_t> samples, double sample_rate);

// Calls sink(is_mark, duration_us) for each mark and each space between two
// marks in turn, from the first light sample to the last (no space before the
// first mark or after the last). A dark gap shorter than two carrier periods
// lies inside a mark; with period_samples 0 every light run is a mark. Each
// edge falls on its sample's time from the start, so rounding never adds up.
// Stops early when sink returns false.
template <class Sink>
void for_each_mark_and_space(std::span<const std::uint8_t> samples, double sample_rate,
                             double period_samples, Sink&& sink) {
  if (!(sample_rate > 0)) return;
  const std::size_t count = samples.size();
  const double longest_joined_gap = 2 * period_samples;
  auto edge_us = [&](std::size_t index) {
    return std::llround(static_cast<double>(index) * 1e6 / sample_rate);
  };
  auto duration_us = [&](std::size_t from, std::size_t to) {
    return static_cast<std::uint32_t>(edge_us(to) - edge_us(from));
  };
  std::size_t i = 0;
  while (i < count && samples[i] != 0) ++i;
  std::size_t mark_start = i;
  while (i < count) {
    while (i < count && samples[i] == 0) ++i;
    const std::size_t light_end = i;
    while (i < count && samples[i] != 0) ++i;
    const bool ends = i == count;
    if (!ends && static_cast<double>(i - light_end) < longest_joined_gap) continue;
    if (!sink(true, duration_us(mark_start, light_end))) return;
    if (ends) return;
    if (!sink(false, duration_us(light_end, i))) return;
    mark_start = i;
  }
}
