#include "notation/prefix_suffix.h"

#include <cstdint>
#include <cstring>

#include "model/button_table.h"
#include "notation/code_notation.h"

namespace {

constexpr std::size_t kMaxCodeLength = kCodeTextSize - 1;

// Trailing "0" characters of a code, never counting its first character.
std::size_t trailing_zeros(const char* code, std::size_t length) {
  std::size_t zeros = 0;
  while (zeros + 1 < length && code[length - 1 - zeros] == '0') ++zeros;
  return zeros;
}

// Characters of a code once its groups and letters are expanded: shortcut
// letters make a code's bits longer than its text.
std::size_t expanded_length(const char* code) {
  char groups[kCodeTextSize];
  char bits[kCodeTextSize];
  const char* text = rle_expand(code, groups) == 0 ? groups : code;
  shortcut_expand(text, bits);
  return std::strlen(bits);
}

}  // namespace

void normalize_final_zeroes() {
  const std::int32_t count = button_count();
  if (count == 0) return;
  char code[kCodeTextSize];
  std::int64_t total = 0;
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    total += static_cast<std::int64_t>(trailing_zeros(code, std::strlen(code)));
  }
  const auto average = static_cast<std::size_t>((total + count / 2) / count);
  for (std::int32_t index = 0; index < count; ++index) {
    get_button_code(index, code, sizeof code);
    std::size_t length = std::strlen(code);
    length -= trailing_zeros(code, length);
    code[length] = '\0';
    // A code whose text or bits would pass 1023 characters gets only the zeros
    // that fit: more would leave its letters unexpanded or its zeros cut.
    const std::size_t expanded = expanded_length(code);
    const std::size_t longest = expanded > length ? expanded : length;
    const std::size_t room = longest < kMaxCodeLength ? kMaxCodeLength - longest : 0;
    const std::size_t zeros = average < room ? average : room;
    std::memset(code + length, '0', zeros);
    code[length + zeros] = '\0';
    set_button_code(index, code);
  }
}

void extract_prefix_suffix(CodeFields& fields) {
  const std::int32_t count = button_count();
  if (count == 0) return;
  char first[kCodeTextSize];
  char code[kCodeTextSize];

  get_button_code(0, first, sizeof first);
  std::size_t prefix_length = std::strlen(first);
  for (std::int32_t index = 1; index < count && prefix_length > 0; ++index) {
    get_button_code(index, code, sizeof code);
    std::size_t same = 0;
    while (same < prefix_length && code[same] == first[same]) ++same;  // stops at code's end too
    prefix_length = same;
  }
  first[prefix_length] = '\0';
  std::memcpy(fields.prefix, first, prefix_length + 1);
  if (prefix_length > 0) {
    for (std::int32_t index = 0; index < count; ++index) {
      get_button_code(index, code, sizeof code);
      set_button_code(index, code + prefix_length);
    }
  }

  char last[kCodeTextSize];
  get_button_code(count - 1, last, sizeof last);
  const std::size_t last_length = std::strlen(last);
  std::size_t suffix_length = last_length;
  for (std::int32_t index = 0; index + 1 < count && suffix_length > 0; ++index) {
    get_button_code(index, code, sizeof code);
    const std::size_t length = std::strlen(code);
    std::size_t same = 0;
    while (same < suffix_length && same < length &&
           code[length - 1 - same] == last[last_length - 1 - same])
      ++same;
    suffix_length = same;
  }
  std::memcpy(fields.suffix, last + last_length - suffix_length, suffix_length + 1);
  if (suffix_length > 0) {
    for (std::int32_t index = 0; index < count; ++index) {
      get_button_code(index, code, sizeof code);
      code[std::strlen(code) - suffix_length] = '\0';
      set_button_code(index, code);
    }
  }
}
