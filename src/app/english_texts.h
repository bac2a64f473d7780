// The interface in English beside the Russian one: the English form of every
// Russian text that the windows show, and the choice of the language at start.
#pragma once

#include <string>
#include <string_view>

#include "windowing/display_language.h"

// One row per Russian text of the dialog templates and of the windows' code:
// captions, fixed list entries, file-filter descriptions, texts set at run time.
extern const TextTable kEnglishTexts;

// The Russian form of a message of the protocol engine or of the protocol
// button (which are English, as the command line prints them), for the
// windows to keep as they keep their own texts; the message itself when it
// has none.
std::string engine_message_in_russian(std::string_view english);

// The Language setting when it names a language ("ru" or "en", in any case);
// otherwise the locale, the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty: Russian when it begins with "ru", English for any other (and for none).
DisplayLanguage interface_language(const char* setting, const char* lc_all, const char* lc_messages,
                                   const char* lang);

// Shows the interface from now on in the language that settings.Language and
// this process's locale choose.
void show_interface_in_chosen_language();
