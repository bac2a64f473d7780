// A corpus of remotes for judging learning: buttons of the signal families
// that remotes in the field send, each made from timing definitions with
// random bits, units, carriers and duty cycles, as the virtual remote holds
// them down.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/sample_remotes.h"

namespace corpus {

enum class Family {
  PulseDistance,  // NEC-like: a long header, then 1 unit of mark and 1 or 3 units of space per bit; 16 to 48 bits
  BiPhaseRc5,     // RC-5: 14 Manchester bits of 889 us halves
  BiPhaseRc6,     // RC-6 mode 0: a 6-unit header, a double-width toggle bit, 444 us units
  PulseWidth,     // Sony-like: 1 or 2 units of mark and 1 of space per bit, 12, 15 or 20 bits
  ShortSpaceA,    // spaces shorter than the mark: mark 625 us, spaces 375 and 1625 us
  ShortSpaceB,    // ... mark 663 us, spaces 497 and 1503 us
  VeryShortMark,  // marks of 141 us between spaces of 5090 and 7590 us, frames of about 70 ms
  AirConditioner, // 100 to 140 pulse-distance bits: 200 to 280 marks and spaces, 150 to 300 ms
};

inline constexpr Family kFamilies[] = {Family::PulseDistance, Family::BiPhaseRc5,    Family::BiPhaseRc6,
                                       Family::PulseWidth,    Family::ShortSpaceA,   Family::ShortSpaceB,
                                       Family::VeryShortMark, Family::AirConditioner};

const char* family_name(Family family);

// A button of the family, its carrier 30 to 60 kHz and duty cycle 25 to 50 %.
// The frame and, for some pulse-distance buttons, a separate repeat frame.
SampleButton make_button(Family family, std::mt19937& random);

}  // namespace corpus
