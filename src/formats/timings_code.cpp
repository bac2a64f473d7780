#include "formats/timings_code.h"

#include <cstring>
#include <vector>

#include "model/remote.h"
#include "notation/long_code.h"
#include "signal/code_layout.h"
#include "signal/time_unit.h"

namespace {

constexpr std::uint64_t kCodeLength = kCodeSize - 1;  // characters of a code text

}  // namespace

std::uint64_t timings_code(std::span<const std::uint32_t> timings, double unit_us, bool long_code, char* code,
                           char* sent) {
  const std::uint64_t needed = bits_needed(timings, unit_us);
  code[0] = sent[0] = '\0';
  if (needed <= kCodeLength) {
    timings_to_bits(timings, unit_us, code, kCodeSize);
    std::memcpy(sent, code, needed + 1);
    return 0;
  }
  // The compact form must expand to the very bits, as reading and playing it will.
  if (!long_code || timings_to_bits(timings, unit_us, sent, kLongCodeSize) < 0 || compact_long_code(sent, code) < 0 ||
      expand_long_code(code, "", "", sent, kLongCodeSize) < 0) {
    code[0] = sent[0] = '\0';
    return needed;
  }
  return 0;
}

bool timings_code_fits(std::span<const std::uint32_t> timings, double unit_us, bool long_code) {
  if (bits_needed(timings, unit_us) <= kCodeLength) return true;
  if (!long_code) return false;
  std::vector<char> code(kCodeSize), sent(kLongCodeSize);
  return timings_code(timings, unit_us, true, code.data(), sent.data()) == 0;
}

CodeUnit find_code_unit(std::span<const std::uint32_t> durations, double shortest_us, CodeUnit preferred,
                        bool long_codes, const std::function<bool(const CodeUnit&)>& fits) {
  for (const bool long_code : {false, true}) {
    if (long_code && !long_codes) break;
    if (preferred.unit_us > 0 && fits({preferred.unit_us, preferred.tolerance, long_code}))
      return {preferred.unit_us, preferred.tolerance, long_code};
    for (double tolerance : kTimeUnitTolerances) {
      const TimeUnit fitted = fit_time_unit(durations, {shortest_us, tolerance, 0});
      if (fitted.unit_us > 0 && fits({fitted.unit_us, tolerance, long_code})) return {fitted.unit_us, tolerance, long_code};
    }
  }
  return {};
}
