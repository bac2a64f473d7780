#include "capture/key_selection.h"

#include <cstring>

#include "capture/bit_slicing.h"
#include "model/dump_file.h"
#include "model/activity_log.h"
#include "model/text.h"
#include "notation/code_notation.h"

char key_text[kKeyTextSize];
char repeat_key_text[kKeyTextSize];

namespace {

std::int32_t equal_packets(std::int32_t index) {
  std::int32_t count = 0;
  for (std::int32_t other = 0; other < packet_count; ++other)
    if (std::strcmp(PacketSet[other], PacketSet[index]) == 0) ++count;
  return count;
}

// Position of the last "1", -1 when there is none.
std::int32_t last_one(const char* packet) {
  const char* last = std::strrchr(packet, '1');
  return last == nullptr ? -1 : static_cast<std::int32_t>(last - packet);
}

void write_packet_list() {
  DumpFile file = create_dump("ir_data.last_key.txt");
  for (std::int32_t i = 0; i < packet_count; ++i) {
    append_dump(file, PacketSet[i], std::strlen(PacketSet[i]));
    append_dump(file, "\n", 1);
  }
  close_dump(file);
}

// The packet with the prefix and suffix folded in and expanded, cut to what
// the key texts hold.
void expand_packet(const char* packet, const KeyAffixes& affixes, char (&key)[kKeyTextSize]) {
  static char expanded[kCodeTextSize];  // off the worker's small stack
  expand_key(packet, affixes, expanded);
  bounded_copy(key, sizeof key, expanded, sizeof expanded);
}

}  // namespace

void FixedKeyAffixes::read(char (&prefix)[kCodeTextSize], char (&suffix)[kCodeTextSize]) const {
  bounded_copy(prefix, sizeof prefix, prefix_, std::strlen(prefix_) + 1);
  bounded_copy(suffix, sizeof suffix, suffix_, std::strlen(suffix_) + 1);
}

void expand_key(const char* packet, const KeyAffixes& affixes, char* out) {
  char prefix[kCodeTextSize] = "";  // empty where a source leaves them untouched
  char suffix[kCodeTextSize] = "";
  affixes.read(prefix, suffix);
  expand_code(packet, out, prefix, suffix);
}

void select_key(std::int32_t samples_per_bit, std::int32_t pause_min, const KeyAffixes& affixes) {
  std::memset(key_text, 0, sizeof key_text);
  slice_bits(samples_per_bit);
  split_packets(pause_min);
  log_format("got %d keys", packet_count);

  std::int32_t best = 0;
  std::int32_t best_index = 0;
  for (std::int32_t j = 0; j < packet_count; ++j) {
    const std::int32_t count = equal_packets(j);
    if (count > best) {
      best = count;
      best_index = j;
    }
  }
  log_format(", from those %d are equal\r\n", best);
  write_packet_list();

  if (best < kReliableKeyCount) {
    log_append("sorry, no reliadble keys read\r\n", kLogLineSize - 1);
    return;
  }
  const std::int32_t first_length = last_one(PacketSet[0]);
  const std::int32_t second_length = last_one(PacketSet[1]);
  if (first_length > (3 * second_length) / 2) {
    log_append("disproportional repeat packet found\r\n", kLogLineSize - 1);
    expand_packet(PacketSet[0], affixes, key_text);
    expand_packet(PacketSet[best_index], affixes, repeat_key_text);
  } else {
    log_append("normal repeat packet found\r\n", kLogLineSize - 1);
    expand_packet(PacketSet[best_index], affixes, key_text);
    std::memset(repeat_key_text, 0, sizeof repeat_key_text);
  }
}
