// Codes longer than a code text's 1023 characters expand to: a whole press of
// an air conditioner's button, up to 1,000 marks and spaces and 1.5 s, is
// more bits than that, but its compact form (shortcut letters and run-length
// groups) still fits the text. The adaptive analysis stores such a code in
// that form and the play command expands it up to kLongCodeBits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "notation/code_notation.h"

// The most bits a code text expands to on the adaptive path.
inline constexpr std::size_t kLongCodeBits = 16384;
inline constexpr std::size_t kLongCodeSize = kLongCodeBits + 1;  // and the terminator

// bits (a text of '0' and '1', at most kLongCodeBits of them, in a buffer of
// kLongCodeSize bytes that is rewritten as work space) as code text in out
// (kCodeTextSize bytes): shortcut letters, then runs of five or more equal
// characters as groups, as the optimiser writes them. The text's length, or
// -1 (out empty) when even that passes 1023 characters. Allocates nothing.
std::int32_t compact_long_code(char* bits, char* out);

// prefix + code + suffix expanded as expand_code does (the RC5 form, groups,
// shortcut letters), into out of capacity bytes, at most capacity - 1 bits.
// The expansion's length, or -1 (out empty) on a malformed group or a result
// that does not fit; the caller then has expand_code's result to fall back
// to. Writes nothing past out + capacity; allocates nothing.
std::int32_t expand_long_code(const char* code, const char* prefix, const char* suffix, char* out,
                              std::size_t capacity);

// out (kLongCodeSize bytes) := prefix + code + suffix as the play command
// sends it: with long_codes (the adaptive analysis on) up to kLongCodeBits,
// and where that expansion fails, or without long_codes, as expand_code
// does, to at most 1023 bits. Allocates nothing.
void expand_code_as_played(const char* code, const char* prefix, const char* suffix, bool long_codes, char* out);
