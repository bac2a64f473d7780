// Code text: the notation of a button code and its expansion to plain bits.
//
// A code text mixes bits "0"/"1", the shortcut letters "a" to "d" ("01",
// "011", "0001", "0000001"), run-length groups "[count:character]" (count 1 to
// 511, character 0x21 to 0x7F) and, at the very start of the joined text, the
// RC5 form "RC5:aa:cc". The full code of a button is the remote's Prefix + its
// code + the remote's Suffix.
//
// Every result is held to 1023 characters (1024-byte buffers); a step whose
// result would not fit fails and the caller keeps the text it had. Nothing here
// allocates, and nothing keeps state between calls.
#pragma once

#include <cstddef>

inline constexpr std::size_t kCodeTextSize = 1024;  // 1023 characters and the terminator

// The remote's code texts beside its buttons' codes, as the optimiser reads
// and rewrites them.
struct CodeFields {
  char prefix[kCodeTextSize];
  char suffix[kCodeTextSize];
  char repeat_code[kCodeTextSize];
};

// out (kCodeTextSize bytes) receives the expansion of prefix + code + suffix.
// out may be the same buffer as code. Safe on the capture worker: about 3 KB
// of stack.
void expand_code(const char* code, char* out, const char* prefix, const char* suffix);

// Replaces every code of the button table by its expansion with prefix and
// suffix folded in; the caller then empties its Prefix and Suffix.
void expand_all_codes(const char* prefix, const char* suffix);

// out (kCodeTextSize bytes) := prefix + code + suffix, each taken whole. 0, or
// -1 with out untouched when the joined text would pass 1023 characters.
int join_code(const char* code, char* out, const char* prefix, const char* suffix);

// 0 and the 27-character RC-5 frame in out, or -1 (out untouched) when text
// does not begin with a valid "RC5:%02x:%02x" form. Anything after the command
// number is ignored.
int rc5_expand(const char* text, char* out);

// 0 and the text with every group expanded in out, or -1 on a malformed group
// or a result that would pass 1023 characters (out then holds a partial result
// to be discarded). out must not overlap text.
int rle_expand(const char* text, char* out);

// 0 and the text with every shortcut letter expanded in out, or -1 with the
// text copied unchanged into out when the expansion would pass 1023
// characters. out may be the same buffer as text.
int shortcut_expand(const char* text, char* out);

// Replaces, left to right, every occurrence of pattern in the text held by
// buffer (size bytes, terminator included). Stops at the first replacement that
// would not fit, leaving the rest as it was. Meant for pairs where one side is
// letters and the other bits, so a replacement never forms a new occurrence.
void replace_all(char* buffer, std::size_t size, const char* pattern, const char* replacement);
