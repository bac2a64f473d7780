// vantrel-cli's listen and serve commands.
#pragma once

// Runs listen or serve as argv asks; the program's exit code (0 done, 1
// failed, 2 wrong usage). argv's command word is listen or serve
// (service_command_word tells).
// What the program around the service gives it: the choice of the interface
// language as the Language setting and the locale say (the windows' texts
// live in the program, not here), for the web page and its plots.
struct ServiceHooks {
  void (*choose_language)() = nullptr;
};
int run_service_command(int argc, const char* const* argv, const ServiceHooks& hooks = {});
