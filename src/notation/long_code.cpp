#include "notation/long_code.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "notation/shortcut_letters.h"

namespace {

constexpr std::size_t kMinGroupRun = 5;
constexpr std::size_t kMaxGroupCount = 511;  // the largest count expansion accepts

// What a character of code text stands for after the groups are expanded.
const char* letter_bits(char c) {
  for (const ShortcutLetter& shortcut : kShortcutLetters)
    if (c == shortcut.letter) return shortcut.bits;
  return nullptr;
}

// Appends count copies of c's expansion; false when they would not fit.
bool append_expanded(char* out, std::size_t capacity, std::size_t& length, char c, int count) {
  const char* bits = letter_bits(c);
  const std::size_t width = bits != nullptr ? std::strlen(bits) : 1;
  if (length + width * static_cast<std::size_t>(count) + 1 > capacity) return false;
  for (int k = 0; k < count; ++k) {
    if (bits != nullptr)
      std::memcpy(out + length, bits, width);
    else
      out[length] = c;
    length += width;
  }
  out[length] = '\0';
  return true;
}

// A group "[count:character]" at p, as rle_expand reads it; p then past its "]".
bool read_group(const char*& p, int& count, char& character) {
  const char* close = std::strchr(p + 1, ']');
  if (close == nullptr) return false;
  char* after = nullptr;
  const long number = std::strtol(p + 1, &after, 10);
  if (after == p + 1 || *after != ':') return false;
  const auto byte = static_cast<unsigned char>(after[1]);
  if (number < 1 || number > static_cast<long>(kMaxGroupCount) || byte < 0x21 || byte > 0x7F) return false;
  count = static_cast<int>(number);
  character = static_cast<char>(byte);
  p = close + 1;
  return true;
}

}  // namespace

std::int32_t compact_long_code(char* bits, char* out) {
  out[0] = '\0';
  for (const ShortcutLetter& shortcut : kShortcutLetters) {
    const char letter[2] = {shortcut.letter, '\0'};
    replace_all(bits, kLongCodeSize, shortcut.bits, letter);
  }
  const std::size_t length = std::strlen(bits);
  std::size_t written = 0;
  for (std::size_t start = 0; start < length;) {
    const char character = bits[start];
    std::size_t run = 1;
    while (start + run < length && bits[start + run] == character) ++run;
    start += run;
    char group[16];
    while (run > 0) {
      std::size_t take = 1;
      int group_length = 1;
      group[0] = character;
      if (run >= kMinGroupRun) {
        take = run < kMaxGroupCount ? run : kMaxGroupCount;
        group_length = std::snprintf(group, sizeof group, "[%zu:%c]", take, character);
      }
      if (written + static_cast<std::size_t>(group_length) > kCodeTextSize - 1) {
        out[0] = '\0';
        return -1;
      }
      std::memcpy(out + written, group, static_cast<std::size_t>(group_length));
      written += static_cast<std::size_t>(group_length);
      run -= take;
    }
  }
  out[written] = '\0';
  return static_cast<std::int32_t>(written);
}

void expand_code_as_played(const char* code, const char* prefix, const char* suffix, bool long_codes, char* out) {
  if (!long_codes || expand_long_code(code, prefix, suffix, out, kLongCodeSize) < 0)
    expand_code(code, out, prefix, suffix);
}

std::int32_t expand_long_code(const char* code, const char* prefix, const char* suffix, char* out,
                              std::size_t capacity) {
  if (capacity == 0) return -1;
  out[0] = '\0';
  char text[kCodeTextSize];
  // A joined text that would not fit fails the join: the code goes on alone.
  if (join_code(code, text, prefix, suffix) != 0) {
    std::strncpy(text, code, kCodeTextSize - 1);
    text[kCodeTextSize - 1] = '\0';
  }
  char rc5[kCodeTextSize];
  const char* p = rc5_expand(text, rc5) == 0 ? rc5 : text;
  std::size_t length = 0;
  while (*p != '\0') {
    int count = 1;
    char character = *p;
    const bool read = *p == '[' ? read_group(p, count, character) : (++p, true);
    if (!read || !append_expanded(out, capacity, length, character, count)) {
      out[0] = '\0';
      return -1;
    }
  }
  return static_cast<std::int32_t>(length);
}
