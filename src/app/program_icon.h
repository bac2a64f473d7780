// The program's icon (resource 107): an infrared remote sending, in 32 x 32 and
// 16 x 16 pixels of 16 colours.
#pragma once

#include "windowing/dialog_template.h"

extern const IconResource kProgramIcon;

// Makes the icon known to the window system; called once at program start.
void register_program_icon();
