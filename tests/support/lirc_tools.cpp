#include "support/lirc_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "support/test_env.h"

extern char** environ;

namespace vantrel_test {

namespace {

constexpr const char* kIrsimsend = "/usr/bin/irsimsend";
constexpr const char* kIrsimreceive = "/usr/bin/irsimreceive";
// irsimreceive needs a space before the first pulse to see where a frame starts.
constexpr const char* kStartSpaceUs = "100000";

// Runs program with arguments in the current folder; standard output goes to out_path.
int run(const char* program, std::vector<std::string> arguments, const std::string& out_path) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failure = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool lirc_tools_available() { return access(kIrsimsend, X_OK) == 0 && access(kIrsimreceive, X_OK) == 0; }

std::vector<unsigned> irsimsend(const std::string& conf, const std::string& button, int count) {
  std::vector<std::string> arguments{"-s", kStartSpaceUs, "-c", std::to_string(count)};
  if (!button.empty()) arguments.insert(arguments.end(), {"-k", button});
  arguments.push_back(conf);
  std::remove("simsend.out");
  run(kIrsimsend, arguments, "irsimsend.stdout");
  std::istringstream lines(read_file("simsend.out"));
  std::vector<unsigned> durations;
  std::string kind;
  unsigned duration = 0;
  for (bool first = true; lines >> kind >> duration; first = false)
    if (!first) durations.push_back(duration);
  return durations;
}

std::vector<std::string> irsimreceive(const std::string& conf, const std::string& mode2) {
  // Only pulse and space lines: irsimreceive reads no comments.
  std::string input = std::string("space ") + kStartSpaceUs + "\n";
  std::istringstream given(read_file(mode2));
  for (std::string line; std::getline(given, line);)
    if (line.rfind("pulse ", 0) == 0 || line.rfind("space ", 0) == 0) input += line + "\n";
  // ... and silence after the last pulse to see that the frame has ended.
  input += std::string("space ") + kStartSpaceUs + "\n";
  const std::string with_start = "irsim_input.mode2";
  write_file(with_start, input);
  run(kIrsimreceive, {conf, with_start}, "irsimreceive.stdout");
  // Lines "code repeat BUTTON REMOTE".
  std::istringstream lines(read_file("irsimreceive.stdout"));
  std::vector<std::string> buttons;
  std::string code, repeat, button, remote;
  while (lines >> code >> repeat >> button >> remote) buttons.push_back(button);
  return buttons;
}

}  // namespace vantrel_test
