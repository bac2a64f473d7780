// The save path of src/base, with the activity log's line for a failure.
#pragma once

#include "base/atomic_file.h"

// atomic_commit, and on failure one log line "Cannot save" naming the file and the reason.
bool atomic_finish(AtomicFile& file);
