#include "text/cp1251.h"

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string cp1251_to_utf8(std::string_view cp1251_bytes) {
  std::string out;
  out.reserve(cp1251_bytes.size() * 2);
  for (char c : cp1251_bytes) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t cp = byte < 0x80 ? byte : cp1251_detail::kHighHalf[byte - 0x80];
    if (cp == 0) cp = 0xFFFD;  // 0x98 has no character
    append_utf8(out, cp);
  }
  return out;
}

std::string utf8_to_cp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) out += cp1251_detail::byte_of(cp1251_detail::next_code_point(utf8, i));
  return out;
}
