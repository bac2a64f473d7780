// The service's lircd-compatible front door: a Unix socket (and TCP when
// asked), many clients at once, each read a bounded line at a time and
// written through a bounded backlog. Single-threaded: the owner polls the
// descriptors it lists and hands back what poll said.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// A client that leaves this much unread is dropped: it cannot keep up.
inline constexpr std::size_t kMaxClientBacklog = 1 << 20;
// Commands a client may have waiting before it is read no further.
inline constexpr std::size_t kMaxClientInput = 64 * 1024;
// Clients served at once; more are refused as they come.
inline constexpr std::size_t kMaxClients = 1024;

struct SocketServerConfig {
  std::string socket_path;
  unsigned socket_mode = 0660;
  std::string group;        // empty: the process's own
  std::string tcp_address;  // with tcp_port 0: no TCP
  int tcp_port = 0;
};

class SocketServer {
 public:
  // client: a number never given twice; line: without its line end.
  using OnLine = std::function<void(std::uint64_t client, std::string_view line)>;

  SocketServer() = default;
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;
  ~SocketServer();

  // Creates the sockets; the Unix one replaces a stale socket file at the path,
  // never another kind of file.
  Status open(const SocketServerConfig& config, OnLine on_line);

  // The descriptors to poll, appended to fds; handle() takes them back after poll.
  void add_poll_fds(std::vector<pollfd>& fds) const;
  void handle(const std::vector<pollfd>& fds);

  // Queues text for one client (nothing when it has gone) or for all.
  void write_to(std::uint64_t client, std::string_view text);
  void broadcast(std::string_view text);
  // A client's next lines wait while its command is being carried out, so
  // that its replies come in the order of its commands.
  void pause(std::uint64_t client);
  void resume(std::uint64_t client);

  void close_all();

 private:
  struct Client {
    int fd;
    std::uint64_t id;
    std::string input;
    std::string output;
    bool closing;  // drop once the output is written
    bool paused;   // a command of its own is being carried out
  };
  void take_lines(std::uint64_t id);
  void accept_from(int listener);
  void read_from(Client& client);
  void flush(Client& client);
  void drop(std::size_t index);

  int unix_fd_ = -1;
  int tcp_fd_ = -1;
  std::string socket_path_;
  std::vector<Client> clients_;
  std::uint64_t next_id_ = 1;
  OnLine on_line_;
};
