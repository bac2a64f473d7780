// The single notation steps on any text: rle_expand, rc5_expand,
// rc5_recognize, shortcut_expand and their compacting counterparts keep to
// their buffers, and each compaction expands back to what it compacted.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "notation/code_notation.h"
#include "notation/optimizer.h"

namespace {

constexpr std::size_t kRc5FormSize = 10;  // "RC5:aa:cc" and the terminator
constexpr std::size_t kRc5FrameLength = 27;

std::unique_ptr<char[]> code_buffer() { return std::make_unique<char[]>(kCodeTextSize); }

bool only_bits(const char* text) { return text[std::strspn(text, "01")] == '\0'; }

constexpr std::size_t kTogglePair = 3;  // characters 3 and 4 of a frame

// The first count characters of an RC-5 frame text and of frame agree, apart
// from a toggle pair that is one of the two valid pairs.
bool same_but_toggle(const char* text, const char* frame, std::size_t count) {
  const bool toggle_valid = (text[kTogglePair] == '0' && text[kTogglePair + 1] == '1') ||
                            (text[kTogglePair] == '1' && text[kTogglePair + 1] == '0');
  return toggle_valid && std::strncmp(text, frame, kTogglePair) == 0 &&
         std::strncmp(text + kTogglePair + 2, frame + kTogglePair + 2, count - kTogglePair - 2) == 0;
}

void check_rc5(const char* text) {
  const auto frame = code_buffer();
  if (rc5_expand(text, frame.get()) == 0) {
    FUZZ_CHECK(std::strlen(frame.get()) == kRc5FrameLength && only_bits(frame.get()));
    // The frame is recognised as the form that gives it.
    const auto form = std::make_unique<char[]>(kRc5FormSize);
    FUZZ_CHECK(rc5_recognize(frame.get(), form.get()) == 0);
    const auto again = code_buffer();
    FUZZ_CHECK(rc5_expand(form.get(), again.get()) == 0 && std::strcmp(again.get(), frame.get()) == 0);
  }

  const auto form = std::make_unique<char[]>(kRc5FormSize);
  if (rc5_recognize(text, form.get()) == 0) {
    FUZZ_CHECK(std::strlen(form.get()) == kRc5FormSize - 1);
    // What was recognised is the frame, or the frame without its final "0",
    // followed by no "1"; only its toggle may differ, as the form has none.
    FUZZ_CHECK(rc5_expand(form.get(), frame.get()) == 0);
    const std::size_t length = std::strlen(text);
    FUZZ_CHECK(length >= kRc5FrameLength - 1);
    FUZZ_CHECK(same_but_toggle(text, frame.get(), kRc5FrameLength - 1));
    FUZZ_CHECK(length == kRc5FrameLength - 1 || text[kRc5FrameLength - 1] == frame[kRc5FrameLength - 1]);
    if (length > kRc5FrameLength) FUZZ_CHECK(std::strchr(text + kRc5FrameLength, '1') == nullptr);
  }
}

void check_rle(const char* text) {
  const auto expanded = code_buffer();
  if (rle_expand(text, expanded.get()) == 0) FUZZ_CHECK(std::strlen(expanded.get()) < kCodeTextSize);

  const auto compacted = code_buffer();
  const int result = rle_compact(text, compacted.get());
  FUZZ_CHECK(std::strlen(compacted.get()) <= std::strlen(text));
  if (result != 0) {
    FUZZ_CHECK(std::strcmp(compacted.get(), text) == 0);
    return;
  }
  // A literal "[" would read as a group on expansion; any other text comes back.
  if (std::strchr(text, '[') == nullptr) {
    FUZZ_CHECK(rle_expand(compacted.get(), expanded.get()) == 0);
    FUZZ_CHECK(std::strcmp(expanded.get(), text) == 0);
  }
}

void check_shortcuts(const char* text) {
  const auto expanded = code_buffer();
  const int result = shortcut_expand(text, expanded.get());
  FUZZ_CHECK(fuzz::terminated_within(expanded.get(), kCodeTextSize));
  if (result != 0) FUZZ_CHECK(std::strcmp(expanded.get(), text) == 0);

  const auto compacted = code_buffer();
  FUZZ_CHECK(shortcut_compact(text, compacted.get()) == 0);
  FUZZ_CHECK(std::strlen(compacted.get()) <= std::strlen(text));
  if (only_bits(text)) {
    FUZZ_CHECK(shortcut_expand(compacted.get(), expanded.get()) == 0);
    FUZZ_CHECK(std::strcmp(expanded.get(), text) == 0);
  }
  // In place as into another buffer.
  const auto in_place = code_buffer();
  std::strcpy(in_place.get(), text);
  shortcut_expand(in_place.get(), in_place.get());
  shortcut_expand(text, expanded.get());
  FUZZ_CHECK(std::strcmp(in_place.get(), expanded.get()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A code text: at most 1023 characters, up to the first NUL.
  const auto text = code_buffer();
  const std::size_t length = size < kCodeTextSize - 1 ? size : kCodeTextSize - 1;
  std::memcpy(text.get(), data, length);
  text[length] = '\0';

  check_rc5(text.get());
  check_rle(text.get());
  check_shortcuts(text.get());
  return 0;
}
