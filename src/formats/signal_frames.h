// A recording of a held button (several frames one after another, as mode2
// files and raw captures hold them) as a Signal's intro and repeat.
#pragma once

#include <span>

#include "signal/signal.h"

// Spaces at least this long separate frames, in microseconds: longer than any
// space inside the frames of the common protocols.
inline constexpr std::uint32_t kFrameGapUs = 10000;

// The first frame, with the gap after it, becomes the intro; the second, where
// it differs from the first beyond a receiver's tolerance, the repeat, and
// otherwise the intro again. A last frame without a gap of its own gets the gap
// that spaces it as the first frame is spaced (start to start). False when
// the recording holds no mark.
bool signal_from_recording(std::span<const std::uint32_t> durations_us, double carrier_hz, double duty, Signal& out);

// The carrier that formats without one assume, as most remotes use it.
inline constexpr double kDefaultCarrierHz = 38000;
