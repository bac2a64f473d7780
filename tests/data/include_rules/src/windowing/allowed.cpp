#include "app/main_window_controls.h"
