#include "service_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "support/test_env.h"

extern char** environ;

namespace service_test {

namespace {

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& out_path,
            const std::string& err_path) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  const int failure = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failure == 0 ? child : -1;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& arguments, const std::string& out_path,
             const std::string& err_path)
    : pid_(spawn(program, arguments, out_path, err_path)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) stop(SIGKILL);
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0 && stop(SIGTERM, std::chrono::milliseconds(3000)) < 0 && pid_ > 0) stop(SIGKILL);
}

int Child::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return exit_code_of(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int Child::stop(int signal_number, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal_number);
  const int code = wait(timeout);
  if (pid_ > 0 && signal_number == SIGKILL) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  return code;
}

Finished run_program(const std::string& program, const std::vector<std::string>& arguments) {
  const pid_t child = spawn(program, arguments, "program.out", "program.out");
  if (child < 0) return {-1, "cannot start " + program};
  int status = 0;
  waitpid(child, &status, 0);
  return {exit_code_of(status), vantrel_test::read_file("program.out")};
}

bool installed(const char* program) {
  for (const char* folder : {"/usr/bin/", "/usr/sbin/"})
    if (access((std::string(folder) + program).c_str(), X_OK) == 0) return true;
  return false;
}

bool wait_for_path(const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  struct stat info{};
  while (stat(path.c_str(), &info) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string wait_for_lines(const std::string& path, std::size_t lines, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string text = vantrel_test::file_exists(path) ? vantrel_test::read_file(path) : "";
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines ||
        std::chrono::steady_clock::now() >= deadline)
      return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

SocketClient::SocketClient(const std::string& path) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
}

SocketClient::~SocketClient() { close(); }

void SocketClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SocketClient::send(const std::string& bytes) {
  std::size_t at = 0;
  while (fd_ >= 0 && at < bytes.size()) {
    const ssize_t sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    at += static_cast<std::size_t>(sent);
  }
  return fd_ >= 0;
}

std::string SocketClient::read_replies(int ends, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto count_ends = [&] {
    int found = 0;
    for (std::size_t at = pending_.find("END\n"); at != std::string::npos; at = pending_.find("END\n", at + 4))
      if (at == 0 || pending_[at - 1] == '\n') ++found;
    return found;
  };
  while (fd_ >= 0 && count_ends() < ends) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  std::string text;
  text.swap(pending_);
  return text;
}

bool SocketClient::closed_by_server(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return true;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

std::string cli_program() { return VANTREL_CLI_PROGRAM; }
std::string data_path(const std::string& relative) { return vantrel_test::source_path("tests/data/" + relative); }

}  // namespace service_test
