#include "model/button_table.h"
