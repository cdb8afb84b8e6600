#include "sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pinwright::vboard {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

UniqueFd ListenTcp(const std::string& address, uint16_t port) {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener.valid()) Fail("socket");
  // A reboot listens again at once, while the last connection may linger.
  const int yes = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    errno = EINVAL;
    Fail("address " + address);
  }
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    Fail("bind " + address + ":" + std::to_string(port));
  }
  // Few sockets, as on a small board: one client at a time, one waiting.
  if (::listen(listener.get(), 1) != 0) Fail("listen");
  return listener;
}

UniqueFd ListenUnix(const std::string& path) {
  sockaddr_un where{};
  if (path.size() >= sizeof where.sun_path) {
    errno = ENAMETOOLONG;
    Fail(path);
  }
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener.valid()) Fail("socket");
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    Fail("bind " + path);
  }
  if (::listen(listener.get(), 4) != 0) Fail("listen");
  return listener;
}

UniqueFd AcceptConnection(int listener) {
  return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

void CloseGracefully(UniqueFd& connection) {
  if (!connection.valid()) return;
  // Unread input would turn the close into a reset that can overtake the
  // reply still on its way.
  char discard[512];
  while (::recv(connection.get(), discard, sizeof discard, MSG_DONTWAIT) > 0) {
  }
  connection.Reset();
}

void CloseWithReset(UniqueFd& connection) {
  if (!connection.valid()) return;
  const linger abort{1, 0};
  ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  connection.Reset();
}

}  // namespace pinwright::vboard
