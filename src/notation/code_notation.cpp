#include "notation/code_notation.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "model/button_table.h"
#include "model/text.h"
#include "notation/shortcut_letters.h"

namespace {

constexpr std::size_t kMaxCodeLength = kCodeTextSize - 1;
constexpr int kMaxGroupCount = 511;

// The blanks that scanf skips before a number.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int hex_digit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (std::isxdigit(byte) == 0) return -1;
  return std::isdigit(byte) != 0 ? c - '0' : std::tolower(byte) - 'a' + 10;
}

// One number as "%02x" reads it: blanks, then at most two characters of an
// optional sign and hexadecimal digits. value is left alone when none is read.
bool read_hex_number(const char*& p, int& value) {
  while (is_blank(*p)) ++p;
  int width = 2;
  bool negative = false;
  const char* q = p;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
    --width;
  }
  int number = 0;
  int digits = 0;
  for (; digits < width && hex_digit(*q) >= 0; ++digits, ++q) number = number * 16 + hex_digit(*q);
  if (digits == 0) return false;
  value = negative ? -number : number;
  p = q;
  return true;
}

// A group's count as "%d" reads it: blanks, an optional sign, decimal digits.
// A count stops growing once it is past the limit, so it cannot overflow.
bool read_decimal_number(const char*& p, int& value) {
  while (is_blank(*p)) ++p;
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
  }
  if (*q < '0' || *q > '9') return false;
  int number = 0;
  for (; *q >= '0' && *q <= '9'; ++q)
    if (number <= kMaxGroupCount) number = number * 10 + (*q - '0');
  value = negative ? -number : number;
  p = q;
  return true;
}

void copy_text(char* out, const char* text) {
  if (out != text) bounded_copy(out, kCodeTextSize, text, kCodeTextSize);
}

}  // namespace

void expand_code(const char* code, char* out, const char* prefix, const char* suffix) {
  char work[kCodeTextSize];
  // A joined text that would not fit fails the join: the code goes on alone.
  if (join_code(code, work, prefix, suffix) != 0) bounded_copy(work, sizeof work, code, kCodeTextSize);
  char* text = work;
  char* spare = out;
  if (rc5_expand(text, spare) == 0) std::swap(text, spare);
  if (rle_expand(text, spare) == 0) std::swap(text, spare);
  shortcut_expand(text, out);
}

void expand_all_codes(const char* prefix, const char* suffix) {
  char code[kCodeTextSize];
  const std::int32_t count = button_count();
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    expand_code(code, code, prefix, suffix);
    set_button_code(index, code);
  }
}

int join_code(const char* code, char* out, const char* prefix, const char* suffix) {
  const std::size_t prefix_length = std::strlen(prefix);
  const std::size_t code_length = std::strlen(code);
  const std::size_t suffix_length = std::strlen(suffix);
  if (prefix_length + code_length + suffix_length > kMaxCodeLength) return -1;
  std::memmove(out + prefix_length, code, code_length);  // out may be code's buffer
  std::memcpy(out, prefix, prefix_length);
  std::memcpy(out + prefix_length + code_length, suffix, suffix_length);
  out[prefix_length + code_length + suffix_length] = '\0';
  return 0;
}

int rc5_expand(const char* text, char* out) {
  if (std::strncmp(text, "RC5:", 4) != 0) return -1;
  int address = -1;
  int command = -1;
  const char* p = text + 4;
  if (read_hex_number(p, address) && *p == ':') {
    ++p;
    read_hex_number(p, command);
  }
  if (address < 0 || address > 0x1F || command < 0 || command > 0x3F) return -1;
  // Two start bits, toggle 0, address, command; each bit after the first
  // half-bit written bi-phase: 1 as "01", 0 as "10".
  const int frame = 0x3000 | address << 6 | command;
  std::size_t length = 0;
  out[length++] = '1';
  for (int bit = 12; bit >= 0; --bit) {
    const bool one = (frame >> bit & 1) != 0;
    out[length++] = one ? '0' : '1';
    out[length++] = one ? '1' : '0';
  }
  out[length] = '\0';
  return 0;
}

int rle_expand(const char* text, char* out) {
  std::size_t length = 0;
  out[0] = '\0';
  for (const char* p = text; *p != '\0';) {
    if (*p != '[') {
      if (length == kMaxCodeLength) return -1;  // the result would not fit
      out[length++] = *p++;
      out[length] = '\0';
      continue;
    }
    const char* close = std::strchr(p + 1, ']');
    if (close == nullptr) return -1;
    int count = 0;
    unsigned char character = 0;
    const char* q = p + 1;
    if (read_decimal_number(q, count) && *q == ':') character = static_cast<unsigned char>(q[1]);
    if (count < 1 || count > kMaxGroupCount || character < 0x21 || character > 0x7F) return -1;
    if (length + static_cast<std::size_t>(count) > kMaxCodeLength) return -1;  // would not fit
    std::memset(out + length, character, static_cast<std::size_t>(count));
    length += static_cast<std::size_t>(count);
    out[length] = '\0';
    p = close + 1;
  }
  return 0;
}

int shortcut_expand(const char* text, char* out) {
  std::size_t expanded_length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    std::size_t width = 1;
    for (const ShortcutLetter& shortcut : kShortcutLetters)
      if (*p == shortcut.letter) width = std::strlen(shortcut.bits);
    expanded_length += width;
  }
  copy_text(out, text);
  // A text whose letters would not all fit keeps every letter.
  if (expanded_length > kMaxCodeLength) return -1;
  for (const ShortcutLetter& shortcut : kShortcutLetters) {
    const char letter[2] = {shortcut.letter, '\0'};
    replace_all(out, kCodeTextSize, letter, shortcut.bits);
  }
  return 0;
}

void replace_all(char* buffer, std::size_t size, const char* pattern, const char* replacement) {
  const std::size_t pattern_length = std::strlen(pattern);
  if (size == 0 || pattern_length == 0) return;
  const std::size_t replacement_length = std::strlen(replacement);
  const std::size_t length = bounded_length(buffer, size - 1);
  buffer[length] = '\0';
  const auto occurs_at = [&](std::size_t at, std::size_t end) {
    return end - at >= pattern_length && buffer[at] == pattern[0] &&
           std::memcmp(buffer + at, pattern, pattern_length) == 0;
  };

  // Growing replacements read the text from the top of the buffer, so that one
  // forward pass writes the result below what it has still to read.
  const std::size_t slack = replacement_length > pattern_length ? size - 1 - length : 0;
  const std::size_t growth_per_replacement =
      replacement_length > pattern_length ? replacement_length - pattern_length : 0;
  std::memmove(buffer + slack, buffer, length + 1);
  std::size_t read = slack;
  const std::size_t end = slack + length;
  std::size_t write = 0;
  std::size_t growth = 0;
  while (read < end) {
    if (!occurs_at(read, end)) {
      buffer[write++] = buffer[read++];
      continue;
    }
    if (growth + growth_per_replacement > slack) {  // would not fit: the rest stays as it was
      std::memmove(buffer + write, buffer + read, end - read);
      write += end - read;
      break;
    }
    std::memcpy(buffer + write, replacement, replacement_length);
    write += replacement_length;
    read += pattern_length;
    growth += growth_per_replacement;
  }
  buffer[write] = '\0';
}
