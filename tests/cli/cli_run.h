// vantrel-cli run as a user runs it, in the current folder, its output caught.
#pragma once

#include <string>
#include <vector>

struct CliRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs program (the built vantrel-cli unless given) in the current folder, its output caught in files.
CliRun run_cli(const std::vector<std::string>& arguments, std::string program = VANTREL_CLI_PROGRAM);
