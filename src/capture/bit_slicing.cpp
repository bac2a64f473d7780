#include "capture/bit_slicing.h"

#include <cstring>

#include "model/dump_file.h"
#include "capture/edge_scan.h"
#include "model/sample_store.h"

char Bitstream[kBitstreamSize];
char PacketSet[kPacketCapacity][kPacketSize];
std::int32_t packet_count = 0;

void slice_bits(std::int32_t samples_per_bit) {
  std::memset(Bitstream, 0, sizeof Bitstream);
  std::size_t length = 0;
  // A period below one sample would divide by zero; such an envelope gives no bits.
  if (samples_per_bit >= 1) {
    for_each_edge(AnyChange, [&](std::uint32_t i, std::int32_t run) {
      const char bit = SampleBuffer[i] == kLight ? '1' : '0';
      for (std::int32_t n = (samples_per_bit / 2 + run) / samples_per_bit; n > 0 && length + 1 < kBitstreamSize; --n)
        Bitstream[length++] = bit;
    });
  }
  write_dump("ir_data.bitstream.txt", Bitstream, length);
}

namespace {

void store_packet(std::size_t start, std::size_t end) {
  if (packet_count >= kPacketCapacity) return;
  char* slot = PacketSet[packet_count];
  std::memset(slot, 0, kPacketSize);
  const std::size_t length = end - start;
  std::memcpy(slot, Bitstream + start, length < kPacketSize ? length : kPacketSize - 1);
  ++packet_count;
}

}  // namespace

void split_packets(std::int32_t pause_min) {
  const std::size_t length = std::strlen(Bitstream);
  packet_count = 0;
  if (length < 2) return;
  bool packet_open = false;
  std::size_t start = 0;
  std::int64_t zeros = 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (Bitstream[i] == '1' && Bitstream[i - 1] == '0' && zeros >= pause_min) {
      if (packet_open) store_packet(start, i);
      packet_open = true;
      start = i;
    }
    zeros = Bitstream[i] == '0' ? zeros + 1 : 0;
  }
  write_dump("z_111b", Bitstream, length);
}
