// The shared sample store: sampling, analysis, synthesis and transmission all
// work in this one static buffer.
//
// Every sample is 0 or 128. After a capture's polarity normalisation and in
// playback, 0 is light (carrier pulse present, LED on) and 128 is dark.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kSampleCapacity = 1048576;
inline constexpr std::uint8_t kLight = 0;
inline constexpr std::uint8_t kDark = 128;

extern std::uint8_t SampleBuffer[kSampleCapacity];
extern std::uint32_t sample_count;  // how many leading samples are valid
extern float samples_per_second;    // 700000 until a measurement is accepted
