// expand_code with any Prefix and Suffix field texts: the result within its
// 1023 characters, the same in place as into another buffer, and for texts
// of bits and shortcut letters exactly what the letters stand for.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "app/main_window_controls.h"
#include "notation/code_notation.h"
#include "notation/shortcut_letters.h"
#include "app/window_codes.h"

namespace {

// A field's text as expand_code reads it: at most 1023 characters, up to a NUL.
std::string as_read(const std::string& text) {
  const std::string c_text = text.c_str();
  return c_text.substr(0, kCodeTextSize - 1);
}

bool only_of(const std::string& text, const char* characters) {
  return text.find_first_not_of(characters) == std::string::npos;
}

std::string letters_expanded(const std::string& text) {
  std::string bits;
  for (char c : text) {
    const char* replacement = nullptr;
    for (const ShortcutLetter& shortcut : kShortcutLetters)
      if (shortcut.letter == c) replacement = shortcut.bits;
    if (replacement != nullptr)
      bits += replacement;
    else
      bits += c;
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string prefix = input.ConsumeRandomLengthString(1500);
  const std::string suffix = input.ConsumeRandomLengthString(1500);
  const std::string code = as_read(input.ConsumeRemainingBytesAsString());

  HeadlessDialog& window = fuzz::main_dialog();
  register_main_window(&window);
  window.set_text(control::kPrefix, prefix.c_str());
  window.set_text(control::kSuffix, suffix.c_str());

  // Exactly the buffers' sizes, so that AddressSanitizer sees any step past them.
  const auto out = std::make_unique<char[]>(kCodeTextSize);
  const auto in_place = std::make_unique<char[]>(kCodeTextSize);
  std::memcpy(in_place.get(), code.c_str(), code.size() + 1);
  expand_code(code.c_str(), out.get());
  expand_code(in_place.get(), in_place.get());
  register_main_window(nullptr);

  FUZZ_CHECK(fuzz::terminated_within(out.get(), kCodeTextSize));
  FUZZ_CHECK(std::strcmp(out.get(), in_place.get()) == 0);

  const std::string joined = as_read(prefix) + code + as_read(suffix);
  const std::string text = joined.size() <= kCodeTextSize - 1 ? joined : code;
  if (only_of(text, "01abcd")) {
    const std::string bits = letters_expanded(text);
    FUZZ_CHECK(out.get() == (bits.size() <= kCodeTextSize - 1 ? bits : text));
  }
  return 0;
}
