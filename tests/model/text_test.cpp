#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/text.h"

namespace {

// A buffer with a canary byte after it, so a write past the given size shows.
struct Buffer {
  char bytes[65];
  explicit Buffer(const char* text) {
    std::memset(bytes, '#', sizeof bytes);
    std::strcpy(bytes, text);
  }
  std::string tail(std::size_t from, std::size_t to) const { return std::string(bytes + from, bytes + to); }
};

}  // namespace

TEST(BoundedText, LengthStopsAtTheBound) {
  EXPECT_EQ(bounded_length("abc", 10), 3u);
  EXPECT_EQ(bounded_length("abcdef", 4), 4u);
  EXPECT_EQ(bounded_length("", 1), 0u);
}

TEST(BoundedText, CopyCutsTerminatesAndZeroFills) {
  char out[8];
  std::memset(out, '#', sizeof out);
  bounded_copy(out, sizeof out, "abcdefghijk", 100);
  EXPECT_EQ(std::string(out), "abcdefg");
  std::memset(out, '#', sizeof out);
  bounded_copy(out, sizeof out, "ab", 100);
  EXPECT_EQ(std::string(out, sizeof out), std::string("ab\0\0\0\0\0\0", 8));
  bounded_copy(out, sizeof out, "abcdef", 3);  // the source bound cuts too
  EXPECT_EQ(std::string(out), "abc");
}

TEST(BoundedText, AppendFillsUpAndLeavesAFullBufferAlone) {
  char out[6] = "ab";
  bounded_append(out, sizeof out, "cdefgh", 100);
  EXPECT_EQ(std::string(out), "abcde");
  bounded_append(out, sizeof out, "x", 100);  // already size - 1 characters
  EXPECT_EQ(std::string(out), "abcde");
  char bounded[10] = "ab";
  bounded_append(bounded, sizeof bounded, "cdefgh", 2);
  EXPECT_EQ(std::string(bounded), "abcd");
}

TEST(BoundedText, DeleteChars) {
  struct Case {
    const char* text;
    std::size_t position, n;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, 2, "adef"},   // the rest moves down
      {"abcdef", 6, 1, "abcdef"}, // at the end: unchanged
      {"abcdef", 9, 1, "abcdef"}, // past the end: unchanged
      {"abcdef", 2, 4, "ab"},     // n reaching the end cuts
      {"abcdef", 2, 99, "ab"},    // n larger than the rest cuts
      {"abcdef", 0, 1, "bcdef"},
  };
  for (const Case& c : cases) {
    Buffer b(c.text);
    delete_chars(b.bytes, 64, c.position, c.n);
    EXPECT_EQ(std::string(b.bytes), c.expected) << c.text << " " << c.position << " " << c.n;
    // Freed bytes and the old terminator are 0; nothing past them was touched.
    const std::size_t kept = std::strlen(c.expected);
    EXPECT_EQ(b.tail(kept, 7), std::string(7 - kept, '\0'));
    EXPECT_EQ(b.bytes[7], '#');
  }
}

TEST(BoundedText, TrimSpaces) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"  two words  ", "two words"},
      {"\tlead tab  ", "\tlead tab"},
      {"tail tab\t", "tail tab\t"},
      {"     ", ""},
      {"", ""},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    Buffer b(c.text);
    trim_spaces(b.bytes, 64);
    EXPECT_EQ(std::string(b.bytes), c.expected) << '"' << c.text << '"';
  }
}

TEST(BoundedText, FormatNeverOverruns) {
  char out[8];
  out[7] = '#';
  format_text(out, 7, "%s=%d", "longer than seven", 42);
  EXPECT_EQ(std::string(out), "longer");
  EXPECT_EQ(out[7], '#');
}
