// A code's bits as timings, the way the play command lays them out, and
// timings as bits at a time unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "signal/compare.h"
#include "signal/timing.h"

// The pause the play command leaves after every copy of a code.
inline constexpr double kCopyPauseMs = 25.0;

// How many samples a bit lasts when the synthesis sends bits at data_clock:
// the first bit of a copy is longer than the others, since the synthesis
// counts from 0 and carries no fraction from one bit to the next.
struct PlayedBitSamples {
  double first;
  double later;
};
PlayedBitSamples played_bit_samples(double samples_per_second, std::int32_t data_clock);

// One copy of bits as the play command sends it at data_clock: every run of
// "1" a mark, every run of anything else a space, the final zeros and then
// pause_ms joined into the last space. Leading spaces are dropped, as every
// timing sequence begins with a mark. False when bits hold no mark, when the
// data clock is not positive, or when the runs do not fit out.
bool lay_out_bits(const char* bits, std::int32_t data_clock, double samples_per_second, double pause_ms,
                  TimingSequence& out);

// A button as the play command sends it: copies of the key, each laid out
// as lay_out_bits does with the copy pause after it, the copies after the
// first being repeat_bits where that holds a mark (the frame a remote sends
// while its button is held). False when the key holds no mark, the clock is
// not positive, or the copies do not fit out.
bool lay_out_button(const char* bits, const char* repeat_bits, std::int32_t copies, std::int32_t data_clock,
                    double samples_per_second, TimingSequence& out);

// The self-check of a learned button: it laid out as the play command sends
// it (copies of the key, the repeat key after the first) and compared with
// the press as captured from the key's first mark, whole for a press learned
// whole, else as far as the copies go, a copy's pause matching any pause of
// the remote's (kLeastFramePauseUs or more). played is the room for the
// layout; a button that cannot be laid out compares as no marks. The press's
// receiver skew, where it was told, is taken off it.
TimingDeviation check_button(const char* bits, const char* repeat_bits, std::int32_t copies, std::int32_t data_clock,
                             double samples_per_second, std::span<const std::uint32_t> press, bool whole,
                             TimingSequence& played, PressSkew skew = {});

// Timings as code bits at unit_us per character: each entry becomes its
// nearest whole number of characters, at least one, "1" for a mark and "0"
// for a space. Returns the number of characters, or -1 (bits then empty)
// when they would not fit in capacity - 1 characters.
std::int32_t timings_to_bits(std::span<const std::uint32_t> durations_us, double unit_us, char* bits,
                             std::size_t capacity);

// The characters that timings_to_bits would write.
std::uint64_t bits_needed(std::span<const std::uint32_t> durations_us, double unit_us);

// Whole characters of one duration at unit_us: its nearest multiple, at least 1.
std::uint64_t units_in(std::uint32_t duration_us, double unit_us);

// A button's code as a Signal: bits as the play command sends each copy
// (with the pause after it) make the intro, and repeat_bits, where the remote
// has a repeat code, what follows while the button is held; without one the
// copies of bits are what follows. Both are plain bits. The carrier is filler
// (0: unmodulated); the duty is the synthesis's half period. False when bits
// hold no mark or the data clock is not positive.
struct Signal;
bool code_signal(const char* bits, const char* repeat_bits, std::int32_t filler, std::int32_t data_clock,
                 double samples_per_second, Signal& out);
