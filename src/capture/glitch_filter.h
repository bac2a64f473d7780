// The glitch filter of the adaptive analysis: a receiver that misreads a
// sample now and then turns one light sample in a space into a pulse, or
// splits a pulse of the carrier in two. Runs shorter than any carrier in the
// allowed range can produce are merged into their neighbours.
#pragma once

#include <cstdint>

// The longest run that is a glitch at this rate, 0 when none is: a carrier
// of at most filler_freq_max Hz with a duty cycle between 25 % and 75 %
// lights and darkens for at least rate / (4 * filler_freq_max) samples, which
// sampling shortens to no fewer than its whole part; every run shorter than
// that whole part is a glitch. At 700,000 samples/s and 60 kHz: 1 sample.
std::int32_t longest_glitch_run(std::int32_t rate, std::int32_t filler_freq_max);

// Flips every run of at most longest_glitch equal samples of the sample store
// that lies between two longer runs to the level around it, in one pass from
// the start; the first run and the open one at the end stay as they are.
// Returns how many runs were merged.
std::uint32_t filter_glitches(std::int32_t longest_glitch);
