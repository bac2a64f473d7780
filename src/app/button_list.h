// The main window's button list (control 1014) and current-button fields, as
// the window's commands and the capture worker keep them in step with the
// button table.
#pragma once

#include <cstddef>

#include "windowing/window.h"

// Rebuilds list 1014 from the button table; the selection is lost.
void refresh_button_list(Window& window);

// The room of the code field's text as the window shows (and plays) a button's code.
inline constexpr std::size_t kShownCodeSize = 512;

// The selected button's name into 1051 and its code (at most 511 characters)
// into 1017; both empty when nothing is selected.
void show_selected_button(Window& window);
