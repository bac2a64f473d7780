#include "model/main_window.h"

Window* main_window = nullptr;
