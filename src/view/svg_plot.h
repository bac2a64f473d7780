// The signal picture as an SVG file, for the command line and for bug
// reports: the lanes of the picture over one span, with a labelled time axis,
// each mark of a lane one rectangle (so that a browser zooms into it without
// losing an edge), and the frames and the worst mark or space over them.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "windowing/signal_view.h"

// Writes picture over span to path, under title (UTF-8); an error when the
// file cannot be written completely (its message leaves the path to the caller).
Status save_svg(const SignalPicture& picture, TimeSpan span, const char* title, const char* path);

