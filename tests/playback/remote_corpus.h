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
  // The families below are learned from a single press as well as held.
  AcOnePart,      // an air conditioner's state in one frame of 100 to 800 durations, sent once or twice
  AcTwoParts,     // a 9 ms lead, 35 bits, a pause of 10 to 40 ms, 32 more bits (and more state)
  AcThreeParts,   // three parts, each with its own 3.5 ms / 1.7 ms lead, 25 to 35 ms apart
  Nec48,          // 48-bit NEC-like: lead 4.4 / 4.4 ms, bits 580 / 500 or 1580 us
  Rca58,          // RCA-like at 56 to 58 kHz: lead 4 / 4 ms, bits 500 / 1000 or 2000 us
  LeadIn38,       // a lead-in sent once (535 / 8025 us), then frames of 535 us units that end with a mark
  LeadIn576,      // the same shape at 57.6 kHz: lead-in 400 / 6000 us, bits 400 / 2800 or 1700 us
  Lead9ms,        // a 9 ms / 4.5 ms lead with 625 / 375 / 1625 us bits
  Flashes,        // unmodulated 26 us flashes between spaces of 8 to 24 ms
};

inline constexpr Family kFamilies[] = {Family::PulseDistance, Family::BiPhaseRc5,    Family::BiPhaseRc6,
                                       Family::PulseWidth,    Family::ShortSpaceA,   Family::ShortSpaceB,
                                       Family::VeryShortMark, Family::AirConditioner};

inline constexpr Family kPressFamilies[] = {Family::AcOnePart, Family::AcTwoParts, Family::AcThreeParts,
                                            Family::Nec48,     Family::Rca58,      Family::LeadIn38,
                                            Family::LeadIn576, Family::Lead9ms,    Family::Flashes};

// Whether the family's remotes send their press once however long the button
// is held (an air conditioner's), rather than a frame again and again.
bool sends_once(Family family);

const char* family_name(Family family);

// A button of the family, its carrier 30 to 60 kHz (where the family has none
// of its own) and duty cycle 25 to 50 %. The frame (for a family that sends
// once, the whole press with its inner pauses; with a lead-in, the lead-in and
// the first frame) and, where the remote sends another while held, the repeat frame.
SampleButton make_button(Family family, std::mt19937& random);

}  // namespace corpus
