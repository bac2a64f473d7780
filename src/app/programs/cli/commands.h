// The four commands of vantrel-cli, each a sequence of the main window's own
// commands. Each returns the program's exit code.
#pragma once

#include "options.h"

int run_command(const CliOptions& options);
