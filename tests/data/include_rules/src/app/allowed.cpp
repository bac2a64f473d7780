#include "app/main_window_controls.h"
Window* w = main_window;
