#include "service/socket_server.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/lircd_protocol.h"

namespace {

constexpr int kListenBacklog = 128;
constexpr std::size_t kReadChunk = 4096;

std::string errno_text() { return std::strerror(errno); }

}  // namespace

SocketServer::~SocketServer() { close_all(); }

void SocketServer::close_all() {
  while (!clients_.empty()) drop(clients_.size() - 1);
  if (unix_fd_ >= 0) {
    ::close(unix_fd_);
    ::unlink(socket_path_.c_str());
    unix_fd_ = -1;
  }
  if (tcp_fd_ >= 0) {
    ::close(tcp_fd_);
    tcp_fd_ = -1;
  }
}

Status SocketServer::open(const SocketServerConfig& config, OnLine on_line) {
  on_line_ = std::move(on_line);
  if (config.tcp_port > 0) {
    const std::string host = config.tcp_address.empty() ? "127.0.0.1" : config.tcp_address;
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_port = htons(static_cast<std::uint16_t>(config.tcp_port));
    if (inet_pton(AF_INET, host.c_str(), &tcp.sin_addr) != 1)
      return fail(ErrorKind::Usage, "--listen " + host + ": not an IPv4 address");
    tcp_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (tcp_fd_ < 0) return fail(ErrorKind::Io, "socket: " + errno_text());
    const int yes = 1;
    setsockopt(tcp_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(tcp_fd_, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp) < 0)
      return fail(ErrorKind::Io, "--listen " + host + ":" + std::to_string(config.tcp_port) + ": cannot bind: " +
                                     errno_text());
    if (listen(tcp_fd_, kListenBacklog) < 0) return fail(ErrorKind::Io, "listen: " + errno_text());
  }
  // The socket is made under a name of its own and given the socket's name
  // once it listens, so that a client that sees the file can connect, and
  // the last thing made is the sign that the service is ready.
  const std::string making = config.socket_path + ".new";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (making.size() >= sizeof address.sun_path)
    return fail(ErrorKind::Usage, config.socket_path + ": too long for a socket path");
  std::memcpy(address.sun_path, making.c_str(), making.size() + 1);
  gid_t group = static_cast<gid_t>(-1);
  if (!config.group.empty()) {
    const struct group* entry = getgrnam(config.group.c_str());
    if (entry == nullptr) return fail(ErrorKind::NotFound, "--group " + config.group + ": no such group");
    group = entry->gr_gid;
  }
  for (const std::string& path : {config.socket_path, making}) {
    struct stat existing{};
    if (lstat(path.c_str(), &existing) != 0) continue;
    if (!S_ISSOCK(existing.st_mode))
      return fail(ErrorKind::Io, path + ": exists and is not a socket; it was left as it is");
    ::unlink(path.c_str());
  }
  unix_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (unix_fd_ < 0) return fail(ErrorKind::Io, "socket: " + errno_text());
  // Created without any permission, then opened to the mode asked for: no
  // moment at which another user could connect.
  const mode_t old_mask = umask(0777);
  const int bound = bind(unix_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(old_mask);
  if (bound < 0) return fail(ErrorKind::Io, config.socket_path + ": cannot bind: " + errno_text());
  auto give_up = [&](const std::string& what) {
    const std::string reason = errno_text();
    ::unlink(making.c_str());
    return fail(ErrorKind::Io, config.socket_path + ": " + what + ": " + reason);
  };
  if (group != static_cast<gid_t>(-1) && chown(making.c_str(), static_cast<uid_t>(-1), group) < 0)
    return give_up("cannot give it to group " + config.group);
  if (chmod(making.c_str(), config.socket_mode) < 0) return give_up("chmod");
  if (listen(unix_fd_, kListenBacklog) < 0) return give_up("listen");
  if (rename(making.c_str(), config.socket_path.c_str()) < 0) return give_up("rename");
  socket_path_ = config.socket_path;
  return {};
}

void SocketServer::add_poll_fds(std::vector<pollfd>& fds) const {
  if (unix_fd_ >= 0) fds.push_back({unix_fd_, POLLIN, 0});
  if (tcp_fd_ >= 0) fds.push_back({tcp_fd_, POLLIN, 0});
  for (const Client& client : clients_)
    {
    // A client whose commands wait is not read further until they are taken.
    const bool reading = !client.closing && client.input.size() < kMaxClientInput;
    fds.push_back({client.fd, static_cast<short>((reading ? POLLIN : 0) | (client.output.empty() ? 0 : POLLOUT)), 0});
  }
}

void SocketServer::handle(const std::vector<pollfd>& fds) {
  std::vector<std::uint64_t> readable, writable, failed;
  for (const pollfd& entry : fds) {
    if (entry.revents == 0) continue;
    if (entry.fd == unix_fd_ || entry.fd == tcp_fd_) {
      accept_from(entry.fd);
      continue;
    }
    for (const Client& client : clients_) {
      if (client.fd != entry.fd) continue;
      if (entry.revents & POLLIN) readable.push_back(client.id);
      if (entry.revents & POLLOUT) writable.push_back(client.id);
      if ((entry.revents & (POLLERR | POLLNVAL)) || ((entry.revents & POLLHUP) && !(entry.revents & POLLIN)))
        failed.push_back(client.id);
    }
  }
  auto find = [&](std::uint64_t id) -> Client* {
    for (Client& client : clients_)
      if (client.id == id) return &client;
    return nullptr;
  };
  for (std::uint64_t id : readable)
    if (Client* client = find(id)) read_from(*client);
  for (std::uint64_t id : writable)
    if (Client* client = find(id)) flush(*client);
  for (std::uint64_t id : failed)
    for (std::size_t i = 0; i < clients_.size(); ++i)
      if (clients_[i].id == id) drop(i);
  for (std::size_t i = clients_.size(); i-- > 0;)
    if (clients_[i].closing && clients_[i].output.empty()) drop(i);
}

void SocketServer::accept_from(int listener) {
  // A bounded number a round, so that a flood of connections cannot starve the rest.
  for (int round = 0; round < 64; ++round) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (clients_.size() >= kMaxClients) {
      ::close(fd);
      continue;
    }
    clients_.push_back(Client{fd, next_id_++, {}, {}, false, false});
  }
}

void SocketServer::read_from(Client& client) {
  const std::uint64_t id = client.id;
  char buffer[kReadChunk];
  const ssize_t got = ::read(client.fd, buffer, sizeof buffer);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
    for (std::size_t i = 0; i < clients_.size(); ++i)
      if (clients_[i].id == id) drop(i);
    return;
  }
  if (got < 0) return;
  client.input.append(buffer, static_cast<std::size_t>(got));
  take_lines(id);
}

void SocketServer::take_lines(std::uint64_t id) {
  // Each complete line is a command; the handler may write to any client, so
  // the client is looked up again after every line.
  for (;;) {
    Client* self = nullptr;
    for (Client& c : clients_)
      if (c.id == id) self = &c;
    if (self == nullptr || self->closing || self->paused) return;
    const std::size_t end = self->input.find('\n');
    if (end == std::string::npos) {
      if (self->input.size() > kMaxCommandLine) {
        self->input.clear();
        write_to(id, format_error_reply("", "line too long"));
        self->closing = true;
      }
      return;
    }
    std::string line = self->input.substr(0, end);
    self->input.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxCommandLine) {
      write_to(id, format_error_reply("", "line too long"));
      self->closing = true;
      return;
    }
    on_line_(id, line);
  }
}

void SocketServer::pause(std::uint64_t id) {
  for (Client& client : clients_)
    if (client.id == id) client.paused = true;
}

void SocketServer::resume(std::uint64_t id) {
  for (Client& client : clients_)
    if (client.id == id && client.paused) {
      client.paused = false;
      take_lines(id);
      return;
    }
}

void SocketServer::flush(Client& client) {
  while (!client.output.empty()) {
    const ssize_t sent = ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;  // full, or gone: poll says which
    client.output.erase(0, static_cast<std::size_t>(sent));
  }
}

void SocketServer::write_to(std::uint64_t id, std::string_view text) {
  for (Client& client : clients_) {
    if (client.id != id) continue;
    if (client.output.size() + text.size() > kMaxClientBacklog) {
      client.output.clear();
      client.closing = true;  // it does not read: let it go
      return;
    }
    client.output.append(text);
    flush(client);
    return;
  }
}

void SocketServer::broadcast(std::string_view text) {
  std::vector<std::uint64_t> ids;
  for (const Client& client : clients_) ids.push_back(client.id);
  for (std::uint64_t id : ids) write_to(id, text);
}

void SocketServer::drop(std::size_t index) {
  ::close(clients_[index].fd);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}
