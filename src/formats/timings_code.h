// Marks and spaces as a button's code text at one unit, and the unit for it.
// A code text holds 1023 characters; a longer code (a whole press of an air
// conditioner's button) may be kept in the notation's compact long form,
// which reads back whole (expand_whole_code) and which the play command
// expands whole with the adaptive analysis on.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// code (kCodeSize bytes) := the code for timings at unit_us: their bits where
// they fit a code text, else, with long_code, their compact long form (at
// most kLongCodeBits bits). sent (kLongCodeSize bytes) := the bits the code
// expands to. 0, or the bits the timings need when no form fits (code and
// sent then empty).
std::uint64_t timings_code(std::span<const std::uint32_t> timings, double unit_us, bool long_code, char* code,
                           char* sent);

// Whether timings_code writes a code for timings at unit_us.
bool timings_code_fits(std::span<const std::uint32_t> timings, double unit_us, bool long_code);

struct CodeUnit {
  double unit_us = 0;    // 0: none fits
  double tolerance = 0;  // the fraction each duration is expressed within
  bool long_code = false;
};

// The unit codes are laid out at: codes as bits tried before their compact
// long form (that only with long_codes), each way preferred (where its unit
// is above 0) before the largest unit that expresses durations (no unit
// shorter than shortest_us) within the tightest of kTimeUnitTolerances; the
// first for which fits holds.
CodeUnit find_code_unit(std::span<const std::uint32_t> durations, double shortest_us, CodeUnit preferred,
                        bool long_codes, const std::function<bool(const CodeUnit&)>& fits);
