// The shortcut letters of code text, shared by expansion and compaction.
#pragma once

struct ShortcutLetter {
  char letter;
  const char* bits;
};

// The order of expansion, longest first; compaction uses the same order, so
// that the longest pattern wins.
inline constexpr ShortcutLetter kShortcutLetters[] = {
    {'d', "0000001"}, {'c', "0001"}, {'b', "011"}, {'a', "01"}};
