// How the analysis fuzz target reads its input, shared with the program that
// makes its seeds from captures of the simulated sample remotes.
//
// A header of kHeaderSize bytes (missing bytes read as 0), then run lengths in
// samples as LEB128 numbers, alternating between the two levels and repeated
// from the first until the SampleBuffer is full. Within light runs a carrier
// period above 0 lays pulses of the given length, so that a whole capture of a
// remote fits in a few hundred bytes; noise then inverts samples at random
// places. The samples are then made the lesser part light, as the capture run
// leaves them for the analysis.
#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis_input {

enum Flags : std::uint8_t {
  kNoFill = 1,
  kFirstRunDark = 2,
  kRawRateBits = 4,   // the rate is a float's bits rather than whole samples per second
  kSignedBounds = 8,  // the four frequency bounds are signed, as a settings file may give them
  kAdaptive = 16,     // the adaptive analysis
};

// Offsets into the header; 16-bit and 32-bit values are little-endian.
inline constexpr std::size_t kFlags = 0;
inline constexpr std::size_t kFillerFreqMin = 1;  // 16 bits each, in hertz
inline constexpr std::size_t kFillerFreqMax = 3;
inline constexpr std::size_t kBaudMin = 5;
inline constexpr std::size_t kBaudMax = 7;
inline constexpr std::size_t kPauseMin = 9;         // signed 8 bits
inline constexpr std::size_t kRate = 10;            // 32 bits
inline constexpr std::size_t kCarrierPeriod = 14;   // samples; 0: the runs are the samples as they are
inline constexpr std::size_t kCarrierLight = 15;    // light samples of each period
inline constexpr std::size_t kNoise = 16;           // times kFlipsPerNoiseStep samples read inverted
inline constexpr std::size_t kNoiseSeed = 17;       // 32 bits
inline constexpr std::size_t kHeaderSize = 21;

inline constexpr std::uint32_t kFlipsPerNoiseStep = 16;

}  // namespace analysis_input
