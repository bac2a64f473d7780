// Envelopes as samples and as timings. An envelope sample is 0 for light and
// anything else for dark, as in the sample store after carrier removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "signal/timing.h"

// The light and dark runs of samples as timings, from the first light sample
// on. The dark run still open at the end is left out, since its length is not
// known. Entries that do not fit are dropped; false when any were.
bool envelope_to_timings(std::span<const std::uint8_t> samples, double samples_per_second, TimingSequence& out);

// Writes the timings as envelope samples (light 0, dark 128) from index first
// on. Each edge falls on the sample nearest its time from the start, so that
// rounding never adds up over a long sequence. What passes the end of samples
// is dropped. Returns the index after the last sample written.
std::size_t render_envelope(std::span<const std::uint32_t> durations_us, double samples_per_second,
                            std::span<std::uint8_t> samples, std::size_t first);
