// vantrel-cli: the main window's commands from scripts, on the headless window
// system: learn, play, optimise and show remote files.
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/window_session.h"
#include "app/english_texts.h"
#include "service/service_main.h"
#include "service/service_options.h"

int main(int argc, char** argv) {
  if (service_command_word(argc, argv) != nullptr)
    return run_service_command(argc, argv, ServiceHooks{show_interface_in_chosen_language});
  CliOptions options;
  const ParseResult parsed = parse_command_line(argc, argv, options);
  switch (parsed.outcome) {
    case ParseOutcome::Help:
      std::fputs(help_text(parsed.help_for).c_str(), stdout);
      return kExitDone;
    case ParseOutcome::Version:
      std::puts("vantrel-cli " VANTREL_VERSION);
      return kExitDone;
    case ParseOutcome::UsageError: {
      const char* command = command_name(parsed.help_for);
      std::fprintf(stderr, "vantrel-cli: %s (see vantrel-cli %s%s--help)\n", printable(parsed.message).c_str(), command,
                   *command != '\0' ? " " : "");
      return kExitUsage;
    }
    case ParseOutcome::Run:
      break;
  }
  return run_command(options);
}
