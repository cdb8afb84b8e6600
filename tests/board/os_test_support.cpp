#include "os_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace pinwright::test {

PortDirectory::PortDirectory() {
  char pattern[] = "/tmp/pinwright-board-XXXXXX";
  path_ = ::mkdtemp(pattern);
  ::setenv("PINWRIGHT_PORT_DIR", path_.c_str(), 1);
}

PortDirectory::~PortDirectory() {
  ::unsetenv("PINWRIGHT_PORT_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Pty::Pty(const std::string& link) {
  int device = -1;
  EXPECT_EQ(::openpty(&board_, &device, nullptr, nullptr, nullptr), 0);
  char name[128] = {};
  EXPECT_EQ(::ttyname_r(device, name, sizeof name), 0);
  ::close(device);  // the plug-in opens its own end, as it would a port
  std::filesystem::create_symlink(name, link);
}

Pty::~Pty() { ::close(board_); }

void Pty::Send(const Bytes& bytes) {
  ASSERT_EQ(::write(board_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::usleep(20000);  // let the pty carry them to the other end
}

Bytes Pty::Received() {
  Bytes bytes(256);
  pollfd waiting{board_, POLLIN, 0};
  if (::poll(&waiting, 1, 200) != 1) return {};
  const ssize_t n = ::read(board_, bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

Listener::Listener(const std::string& address) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(5001);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0) << address;
  EXPECT_EQ(::listen(fd_, 16), 0);
}

Listener::~Listener() { ::close(fd_); }

int Listener::Accept() {
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, 2000) != 1) return -1;
  return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

void Peer::Send(const Bytes& bytes) {
  ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

Bytes Peer::Receive() {
  Bytes bytes(256);
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, 2000) != 1) return {};
  const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

void Peer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int OpenFileCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace pinwright::test
