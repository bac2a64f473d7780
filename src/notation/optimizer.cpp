#include "notation/optimizer.h"

#include <cstring>

#include "model/activity_log.h"
#include "model/button_table.h"
#include "model/settings.h"
#include "model/text.h"
#include "notation/code_notation.h"
#include "notation/prefix_suffix.h"
#include "notation/shortcut_letters.h"

namespace {

constexpr std::size_t kMaxCodeLength = kCodeTextSize - 1;
constexpr std::size_t kMinGroupRun = 5;
constexpr std::size_t kMaxGroupRun = 511;  // the largest count expansion accepts
constexpr std::size_t kFrameLastOneEarliest = 25;
constexpr std::size_t kFrameLastOneLatest = 26;

void log_text(const char* text) { log_append(text, std::strlen(text)); }

// Rewrites every button code with compact, keeping a code it declines.
void compact_every_code(int (*compact)(const char*, char*)) {
  char code[kCodeTextSize];
  char compacted[kCodeTextSize];
  const std::int32_t count = button_count();
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    if (compact(code, compacted) == 0) set_button_code(index, compacted);
  }
}

void rle_compact_field(char (&text)[kCodeTextSize]) {
  char compacted[kCodeTextSize];
  if (rle_compact(text, compacted) == 0) std::memcpy(text, compacted, sizeof compacted);
}

// Characters that a group may repeat and still expand to the same run: "]"
// would close the group early, and expansion refuses blanks and bytes past 0x7F.
bool groupable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x21 && byte <= 0x7F && c != ']';
}

std::size_t append_group(char* out, std::size_t length, std::size_t count, char character) {
  char group[16];
  format_text(group, sizeof group, "[%zu:%c]", count, character);
  const std::size_t group_length = std::strlen(group);
  std::memcpy(out + length, group, group_length);
  return length + group_length;
}

}  // namespace

void optimize_codes(CodeFields& fields) {
  const std::int32_t count = button_count();
  if (count == 0) {
    log_text("nothing to optimize");
    return;
  }
  log_text("optimizing...");
  if (settings.RC5 != 0) {
    log_text("\r\ntrying read as RC5...");
    if (convert_all_to_rc5() == 0) {
      log_text("ok");
      return;
    }
    log_text("not an RC5");
  }
  log_text("\r\nperforming generic optimizing...");
  if (settings.Shortcut != 0) {
    log_text("shortcuts...");
    compact_every_code(shortcut_compact);
  }
  if (settings.FinalZeroes != 0) {
    log_text("final zeroes...");
    normalize_final_zeroes();
  }
  if (settings.PrefixSuffix != 0 && count >= 2) {
    log_text("prefix/suffix...");
    extract_prefix_suffix(fields);
  }
  if (settings.RLE != 0) {
    log_text("RLE...");
    compact_every_code(rle_compact);
    rle_compact_field(fields.prefix);
    rle_compact_field(fields.suffix);
    rle_compact_field(fields.repeat_code);
  }
  log_text("done");
}

int convert_all_to_rc5() {
  char code[kCodeTextSize];
  char form[16];
  const std::int32_t count = button_count();
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    if (rc5_recognize(code, form) != 0) return -1;
  }
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    rc5_recognize(code, form);
    set_button_code(index, form);
  }
  return 0;
}

int rc5_recognize(const char* text, char* out) {
  const char* last_one = std::strrchr(text, '1');
  if (last_one == nullptr) return -1;
  const auto last_position = static_cast<std::size_t>(last_one - text);
  if (last_position < kFrameLastOneEarliest || last_position > kFrameLastOneLatest || text[0] != '1')
    return -1;
  // A leading half-bit, then 13 bi-phase pairs: "01" is 1, "10" is 0. The text
  // is at least 26 characters long here, so text[26] is a character or the end.
  int frame = 1;
  for (int pair = 0; pair < 13; ++pair) {
    const char first = text[2 * pair + 1];
    const char second = text[2 * pair + 2];
    if (first == '0' && second == '1')
      frame = 2 * frame + 1;
    else if (first == '1' && second == '0')
      frame = 2 * frame;
    else if (pair == 12 && first == '1' && second == '\0')
      frame = 2 * frame;  // the final "0" of the last pair cut off
    else
      return -1;
  }
  if ((frame & 0xF000) != 0x3000) return -1;  // the second start bit must be 1
  format_text(out, 10, "RC5:%02x:%02x", frame >> 6 & 0x1F, frame & 0x3F);
  return 0;
}

int shortcut_compact(const char* text, char* out) {
  if (out != text) bounded_copy(out, kCodeTextSize, text, kCodeTextSize);
  for (const ShortcutLetter& shortcut : kShortcutLetters) {
    const char letter[2] = {shortcut.letter, '\0'};
    replace_all(out, kCodeTextSize, shortcut.bits, letter);
  }
  return 0;
}

int rle_compact(const char* text, char* out) {
  const std::size_t length = bounded_length(text, kMaxCodeLength);
  if (length < 2) {
    bounded_copy(out, kCodeTextSize, text, kMaxCodeLength);
    return -1;
  }
  // A group is never longer than its run, so the result fits where the text did.
  std::size_t written = 0;
  for (std::size_t start = 0; start < length;) {
    const char character = text[start];
    std::size_t run = 1;
    while (start + run < length && text[start + run] == character) ++run;
    start += run;
    // Runs past what one group may count become several groups.
    while (groupable(character) && run >= kMinGroupRun) {
      const std::size_t group = run < kMaxGroupRun ? run : kMaxGroupRun;
      written = append_group(out, written, group, character);
      run -= group;
    }
    for (; run > 0; --run) out[written++] = character;
  }
  out[written] = '\0';
  return 0;
}
