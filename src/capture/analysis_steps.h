// The steps that the plain and the adaptive analysis share.
#pragma once

#include <cstdint>
#include <span>

#include "capture/interval_histogram.h"

// estimate_clock over the run values that lie between the two rates; a zero
// bound gives the estimate of a buffer without edges.
void estimate_within_rates(EdgeMode mode, std::int32_t rate, std::int32_t highest_hz, std::int32_t lowest_hz);

// The same from the pair indices of every edge of the mode, in order, as a
// pass that found them has them (estimate_clock_of_edges).
void estimate_within_rates_of_edges(std::span<const std::uint32_t> edges, std::int32_t rate, std::int32_t highest_hz,
                                    std::int32_t lowest_hz);

// The carrier estimate within the settings' bounds and its log line; returns
// the filler to report.
struct Settings;
double estimate_carrier_and_log(const Settings& settings);

// The log line of a carrier estimate made (of PulseStart edges, within the
// settings' FillerFreq bounds); returns the filler to report.
double log_carrier_estimate(const Settings& settings);

// The learned key and what goes with it into the analysis's result; the
// result block is in the log already.
struct LearnResult;
void keep_learned_key(double filler, double clock, const char* key, const char* repeat_key, LearnResult& out);

// The result block: the separator line, then Filler, DataClock, Key and Repeat-Key.
void log_learned_key(double filler, double clock, const char* key, const char* repeat_key);
