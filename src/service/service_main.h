// vantrel-cli's listen and serve commands.
#pragma once

// Runs listen or serve as argv asks; the program's exit code (0 done, 1
// failed, 2 wrong usage). argv's command word is listen or serve
// (service_command_word tells).
int run_service_command(int argc, const char* const* argv);
