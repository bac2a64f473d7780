// The language in which the window system shows the program's own texts.
//
// The logic keeps its texts as they are, Russian in code page 1251. With English
// chosen, a backend shows every caption, every entry of a list of the program's
// own texts and every file-filter description in the English form that the
// program's table gives for it, and the text itself where the table has none.
// Whatever the logic reads back from a control is still its own bytes; edit
// fields and the user's lists (button names) are shown as they are.
#pragma once

#include <string>
#include <string_view>

enum class DisplayLanguage { Russian, English };

// One text in both languages, both in code page 1251. A printf conversion in the
// Russian form ("%s", "%u", "%.1f", ...) stands for any run of characters, which
// the English form takes over at its conversions, in the same order: the row
// {"Меток: %u", "Marks: %u"} shows "Меток: 34" as "Marks: 34". "%%" is one "%".
struct TextTranslation {
  const char* russian;
  const char* english;
};

struct TextTable {
  const TextTranslation* rows;
  int count;
};

// Set before the first dialog opens (the table must outlive its use).
void set_display_language(DisplayLanguage language, TextTable english);
DisplayLanguage display_language();

// text as it is shown in the current language (code page 1251 in and out).
std::string shown_form(std::string_view text);

// The row of table that text matches (exactly, or through its conversions);
// null when none does. On a match, shown receives the English form of text.
const TextTranslation* find_translation(const TextTable& table, std::string_view text,
                                        std::string* shown = nullptr);
