#include "model/remote.h"
#include "text/cp1251.h"
