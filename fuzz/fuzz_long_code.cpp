// The compact form of a code longer than a text, as the adaptive analysis
// writes a whole press and the play command expands it: from up to 16,384
// bits, the form keeps within its text and expands back to the same bits, or
// is refused empty; its expansion with any Prefix and Suffix keeps within the
// buffer it is given.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"

namespace {

// Each byte is 7 literal bits, or a run of one bit of up to 1,024.
std::string bits(FuzzedDataProvider& input) {
  std::string text;
  while (input.remaining_bytes() > 0 && text.size() < kLongCodeBits) {
    fuzz::append_fuzzed_bits(text, input.ConsumeIntegral<std::uint8_t>());
  }
  return text.substr(0, kLongCodeBits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string prefix = input.ConsumeRandomLengthString(64);
  const std::string suffix = input.ConsumeRandomLengthString(64);
  const std::size_t capacity = input.ConsumeBool() ? kLongCodeSize : input.ConsumeIntegralInRange<std::size_t>(1, 2048);
  const std::string original = bits(input);

  // Exact sizes, so that AddressSanitizer sees a byte past either.
  const auto work = std::make_unique<char[]>(kLongCodeSize);
  std::memcpy(work.get(), original.c_str(), original.size() + 1);
  const auto code = std::make_unique<char[]>(kCodeTextSize);
  const std::int32_t length = compact_long_code(work.get(), code.get());
  FUZZ_CHECK(fuzz::terminated_within(code.get(), kCodeTextSize));
  if (length < 0) {
    FUZZ_CHECK(length == -1 && code[0] == '\0');
  } else {
    FUZZ_CHECK(static_cast<std::size_t>(length) == std::strlen(code.get()));
    const auto back = std::make_unique<char[]>(kLongCodeSize);
    FUZZ_CHECK(expand_long_code(code.get(), "", "", back.get(), kLongCodeSize) ==
               static_cast<std::int32_t>(original.size()));
    FUZZ_CHECK(original == back.get());
  }

  // Any code text (this one, or the input's own) with any affixes, into a buffer of any size.
  const std::string text = length >= 0 && input.ConsumeBool() ? std::string(code.get()) : input.ConsumeRemainingBytesAsString();
  const auto out = std::make_unique<char[]>(capacity);
  const std::int32_t expanded = expand_long_code(text.c_str(), prefix.c_str(), suffix.c_str(), out.get(), capacity);
  FUZZ_CHECK(expanded >= -1 && (expanded < 0 || static_cast<std::size_t>(expanded) < capacity));
  FUZZ_CHECK(fuzz::terminated_within(out.get(), capacity));
  if (expanded >= 0) FUZZ_CHECK(std::strlen(out.get()) == static_cast<std::size_t>(expanded));
  else FUZZ_CHECK(out[0] == '\0');
  return 0;
}
