// What the readers of the interchange formats share: walking a text line by
// line, splitting words and reading numbers, strictly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A UTF-8 byte-order mark, which editors on Windows put before a text.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// text without the byte-order mark it may begin with.
std::string_view without_byte_order_mark(std::string_view text);

// The lines of a text, each without its line end (LF, CR LF or CR), numbered
// from 1; a byte-order mark before the first is no part of it.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(without_byte_order_mark(text)) {}
  // False at the end of the text.
  bool next(std::string_view& line);
  unsigned number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  unsigned number_ = 0;
};

std::string_view trim_blanks(std::string_view text);

// The next word of text (separated by blanks), which is advanced past it; empty at the end.
std::string_view next_word(std::string_view& text);

// A whole decimal number, or hexadecimal after "0x"; false when text is anything else.
bool parse_unsigned(std::string_view text, std::uint64_t& value);
// Four hexadecimal digits exactly.
bool parse_hex_word(std::string_view text, std::uint32_t& value);
// A decimal number with an optional fraction ("0.33", "38000").
bool parse_decimal(std::string_view text, double& value);

bool equals_ignoring_case(std::string_view a, std::string_view b);

// A name as "NAME: ..." lines keep it: no ":" or line end in it (each becomes
// "_"), no byte-order mark before it, and no "#" first, which would make the
// line a comment ("_" goes before it).
std::string name_for_line(std::string name);

// "line N: " and the message.
std::string line_error(unsigned line, const std::string& message);

// The text as it may stand in a message: cut to 40 characters, control bytes as '?'.
std::string quoted_excerpt(std::string_view text);
