// Bit slicing: the envelope in the SampleBuffer becomes the Bitstream, one
// character per bit time ("1" light, "0" dark), which is then cut into packets
// at pauses of at least PauseMin "0" characters.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kBitstreamSize = 51200;  // 51,199 characters and the terminator
inline constexpr int kPacketCapacity = 512;
inline constexpr std::size_t kPacketSize = 512;  // 511 characters and the terminator

extern char Bitstream[kBitstreamSize];
extern char PacketSet[kPacketCapacity][kPacketSize];
// How many slots, from slot 0 on, hold packets of the current capture.
extern std::int32_t packet_count;

// Rebuilds the Bitstream from the whole SampleBuffer and writes
// "ir_data.bitstream.txt". Characters beyond the store's capacity are dropped.
void slice_bits(std::int32_t samples_per_bit);

// Rebuilds the PacketSet from the Bitstream, a packet starting at a "1" after
// at least pause_min "0" characters (the PauseMin setting), and writes
// "z_111b" (when the Bitstream has at least 2 characters). Packets beyond the 512 slots are
// dropped; a packet longer than 511 characters is cut.
void split_packets(std::int32_t pause_min);
