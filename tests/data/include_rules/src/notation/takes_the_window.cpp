#include "app/window_codes.h"
