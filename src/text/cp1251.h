// Code page 1251, the 8-bit encoding of every text the program keeps.
//
// The logic holds texts as code-page-1251 bytes, as the files from the original
// platform do; only the window system and the command line convert, between
// those bytes and the UTF-8 that a screen or a terminal shows. Source files are
// UTF-8, so Russian constants are written as Russian with the _cp1251 suffix,
// which converts them while compiling: "Закрыть"_cp1251 is a const char* to
// static code-page bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp1251_detail {

// The code points of bytes 0x80..0xFF; 0 marks the one unassigned byte (0x98).
inline constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The byte of a code point, or '?' where the code page has none.
constexpr char byte_of(char32_t code_point) {
  if (code_point < 0x80) return static_cast<char>(code_point);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] != 0 && kHighHalf[i] == code_point) return static_cast<char>(0x80 + i);
  return '?';
}

// Decodes one UTF-8 sequence at text[i], advancing i; a malformed byte decodes as U+FFFD.
constexpr char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t value = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return value;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

template <std::size_t N>
struct Converted {
  char bytes[N]{};
};

template <Utf8Literal Text>
struct Holder {
  static constexpr auto value = [] {
    Converted<sizeof(Text.bytes)> out{};
    std::string_view utf8(Text.bytes, sizeof(Text.bytes) - 1);
    std::size_t in = 0, o = 0;
    while (in < utf8.size()) out.bytes[o++] = byte_of(next_code_point(utf8, in));
    return out;
  }();
};

}  // namespace cp1251_detail

template <cp1251_detail::Utf8Literal Text>
constexpr const char* operator""_cp1251() {
  return cp1251_detail::Holder<Text>::value.bytes;
}

// Runtime conversions, for the platform layers and the command line.
// Appends code_point to out as UTF-8 (one to four bytes).
void append_utf8(std::string& out, char32_t code_point);

std::string cp1251_to_utf8(std::string_view cp1251_bytes);
std::string utf8_to_cp1251(std::string_view utf8);
