// One press as the formats that hold a recording keep it (Flipper raw
// signals, mode2, Broadlink, Global Cache, C arrays and the rest): either a
// frame repeated while the button is held, or one press of several parts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "signal/signal.h"

// The longest pause inside one press: air conditioners send their state in
// parts 10 to 40 ms apart (Sharp's two frames are about 40 ms apart too).
inline constexpr std::uint32_t kLongestInnerPauseUs = 45000;
// ... and after a leader, a part of one mark alone: Hitachi's 30 ms leader
// is followed by 49 ms before its data.
inline constexpr std::uint32_t kLongestLeaderPauseUs = 60000;

// A recording whose frames (split at spaces of kFrameGapUs or more) repeat,
// the second about as long as the first or a short repeat frame, is read as
// signal_from_recording reads it. One whose parts are of other lengths, each
// pause between them at most kLongestInnerPauseUs (kLongestLeaderPauseUs
// after a leader), is one press: the intro holds every part with its pauses,
// and the repeat is the whole press again. False when the recording holds no
// mark or does not fit a Signal.
bool signal_from_press(std::span<const std::uint32_t> durations_us, double carrier_hz, double duty, Signal& out);

// What a format that holds one list of timings per button writes: the intro
// and, where the repeat differs from it, one repeat after it, as a recording
// of a short press holds them (an intro ending on a mark gets the pause that
// playing puts after a copy). A signal with no intro gives its repeat.
std::vector<std::uint32_t> press_durations(const Signal& signal);

// The name of a button that its file leaves unnamed: "Button N", from 1.
std::string unnamed_button(std::size_t index);
