// Playback: code text to a sampled waveform in the SampleBuffer, and the
// play command that sends it through the transmit loop.
#pragma once

#include <cstdint>


// Appends one copy of bits (every '1' a carrier burst, any other character
// silence) at filler Hz and data_clock bit/s from index sample_count on,
// advances sample_count, then rewrites "ir_data.reconstruct.raw" with the
// first sample_count samples. Stops at the buffer's capacity.
void synthesize_code(const char* bits, std::int32_t filler, std::int32_t data_clock);

// Appends idle samples for the given time; what does not fit is dropped.
void append_pause(std::int32_t milliseconds);

// What the play command lays out: copies of bits one after another from index
// sample_count on, each as synthesize_code gives it (the dump rewritten after
// it) and followed by a 25 ms pause. Every copy starts its carrier and its bit
// clock afresh, so the copies after the first are the first one repeated.
void synthesize_copies(const char* bits, std::int32_t filler, std::int32_t data_clock, std::int32_t copies);

// The play command's sending: code expanded with prefix and suffix,
// synthesised copies times (25 ms after each copy) at filler Hz and
// data_clock bit/s from the start of the sample store, and the whole
// waveform sent. Returns when the last sample is sent.
void play_code(const char* code, const char* prefix, const char* suffix, std::int32_t filler,
               std::int32_t data_clock, std::int32_t copies);

// A held button as the remote sends it: bits once, then repeat_bits for the
// other copies - 1, each copy as synthesize_copies lays it out and followed by
// its 25 ms pause; the pauses the remote leaves between its frames are the
// final zeros of the codes themselves.
void synthesize_held(const char* bits, const char* repeat_bits, std::int32_t filler, std::int32_t data_clock,
                     std::int32_t copies);

// The play command for a remote with a repeat code: code expanded with prefix
// and suffix, then repeat_code expanded alone, sent as synthesize_held lays
// them out. A repeat code without a mark plays as play_code.
void play_held_code(const char* code, const char* prefix, const char* suffix, const char* repeat_code,
                    std::int32_t filler, std::int32_t data_clock, std::int32_t copies);

// The widest store the synthesis may use, in bytes (16, 32 or 64; 64 by
// default): it uses the widest the CPU has up to this. For the tests, which
// check every width the CPU has against the waveform as defined.
void limit_synthesis_stores(int widest_bytes);
