#include "formats/text_lines.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t kExcerptLength = 40;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());
  return text;
}

bool TextLines::next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  std::size_t end = position_;
  while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
  line = text_.substr(position_, end - position_);
  if (end < text_.size() && text_[end] == '\r') ++end;
  if (end < text_.size() && text_[end] == '\n') ++end;
  position_ = end;
  ++number_;
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view next_word(std::string_view& text) {
  text = trim_blanks(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

bool parse_unsigned(std::string_view text, std::uint64_t& value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return false;
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t number = 0;
  for (char c : text) {
    const int digit = hex ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return false;
    if (number > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / base) return false;
    number = number * base + static_cast<std::uint64_t>(digit);
  }
  value = number;
  return true;
}

bool parse_hex_word(std::string_view text, std::uint32_t& value) {
  if (text.size() != 4) return false;
  std::uint32_t number = 0;
  for (char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return false;
    number = number * 16 + static_cast<std::uint32_t>(digit);
  }
  value = number;
  return true;
}

bool parse_decimal(std::string_view text, double& value) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno != 0 || !std::isfinite(number)) return false;
  value = number;
  return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string name_for_line(std::string name) {
  name = std::string(without_byte_order_mark(name));
  for (char& c : name)
    if (c == ':' || c == '\n' || c == '\r') c = '_';
  const std::size_t first = name.find_first_not_of(" \t\v\f");
  if (first != std::string::npos && name[first] == '#') name.insert(first, 1, '_');
  return name;
}

std::string line_error(unsigned line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

std::string quoted_excerpt(std::string_view text) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < kExcerptLength; ++i)
    shown += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
  if (text.size() > kExcerptLength) shown += "...";
  return shown + "\"";
}
