// What the service's tests run: programs as children (the built vantrel-cli,
// LIRC's lircd, irsend and irw, mosquitto), clients of a socket, free ports.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace service_test {

// A program run in the background, its output in files; stopped (SIGTERM,
// then SIGKILL after a while) when it goes out of scope.
class Child {
 public:
  Child() = default;
  Child(const std::string& program, const std::vector<std::string>& arguments, const std::string& out_path,
        const std::string& err_path = "/dev/null");
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  ~Child();
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends signal and waits (at most timeout) for the exit: the exit code, or -1.
  int stop(int signal_number, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Waits at most timeout for the child to end by itself; the exit code, or -1 when it did not.
  int wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
};

// A program run to its end: exit code and what it printed.
struct Finished {
  int exit_code;
  std::string out;
};
Finished run_program(const std::string& program, const std::vector<std::string>& arguments);

bool installed(const char* program);

// Waits at most timeout for path to exist (a socket, a file with something in it).
bool wait_for_path(const std::string& path, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Waits at most timeout until the file holds at least lines lines; its text.
std::string wait_for_lines(const std::string& path, std::size_t lines,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// A TCP port on 127.0.0.1 that nothing listens on just now.
int free_port();

// A client of a Unix socket.
class SocketClient {
 public:
  explicit SocketClient(const std::string& path);
  ~SocketClient();
  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // Reads until the text read holds `ends` replies' END lines, or timeout; all read so far.
  std::string read_replies(int ends, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // True when the server closed the connection (within timeout).
  bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  void close();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string pending_;
};

std::string cli_program();
std::string data_path(const std::string& relative);  // a file of tests/data

}  // namespace service_test
