#include "windowing/window.h"
