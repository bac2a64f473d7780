// Numbers in texts as the dialog manager reads a number field: blanks, then
// decimal digits up to the first other character.
#pragma once

#include <cstdint>

// The number that text begins with; 0 for none, and for one beyond 32 bits.
std::uint32_t parse_dialog_number(const char* text);
