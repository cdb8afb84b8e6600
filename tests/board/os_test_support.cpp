#include "os_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "loopback_address.h"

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
  EXPECT_EQ(::openpty(&board_, &device_, nullptr, nullptr, nullptr), 0);
  char name[128] = {};
  EXPECT_EQ(::ttyname_r(device_, name, sizeof name), 0);
  // The plug-in opens its own end, as it would a port.
  std::filesystem::create_symlink(name, link);
}

Pty::~Pty() {
  ::close(device_);
  HangUp();
}

void Pty::HangUp() {
  if (board_ >= 0) ::close(board_);
  board_ = -1;
}

int Pty::Queued() const {
  int queued = 0;
  return ::ioctl(device_, FIONREAD, &queued) == 0 ? queued : -1;
}

void Pty::Send(const Bytes& bytes) {
  const int before = Queued();
  ASSERT_EQ(::write(board_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The pty carries them to the other end a moment later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Queued() < before + static_cast<int>(bytes.size()) &&
         std::chrono::steady_clock::now() < deadline) {
    ::usleep(200);
  }
}

Bytes Pty::Received() {
  Bytes bytes(256);
  pollfd waiting{board_, POLLIN, 0};
  if (::poll(&waiting, 1, 200) != 1) return {};
  const ssize_t n = ::read(board_, bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

namespace {

// Writes `fd` full; answers once it takes not one byte more (a pty that
// refuses a large write may still have room for a small one).
void WriteUntilFull(int fd) {
  const Bytes filler(1024, 0x55);
  for (const size_t size : {filler.size(), size_t{1}}) {
    while (::write(fd, filler.data(), size) > 0) {
    }
  }
}

}  // namespace

void Pty::StopReading() {
  // The plug-in's end here is an open of its own: its flags are not the
  // plug-in's.
  ::fcntl(device_, F_SETFL, ::fcntl(device_, F_GETFL) | O_NONBLOCK);
  // A moment after each write, the board's end takes into its own buffer
  // what fits there (4095 bytes) and makes room in the pty again; once that
  // buffer is full, nothing moves any more.
  constexpr int kBoardEndHolds = 4095;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int waiting = 0;
  while ((::ioctl(board_, FIONREAD, &waiting) != 0 || waiting < kBoardEndHolds) &&
         std::chrono::steady_clock::now() < deadline) {
    WriteUntilFull(device_);
    ::usleep(200);
  }
  WriteUntilFull(device_);
}

void Pty::ResumeReading() {
  ::fcntl(board_, F_SETFL, ::fcntl(board_, F_GETFL) | O_NONBLOCK);
  Bytes bytes(4096);
  while (::read(board_, bytes.data(), bytes.size()) > 0) {
  }
}

namespace {

sockaddr_in Port5001(const std::string& address) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(5001);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  return where;
}

}  // namespace

Listener::Listener(const std::string& preferred, int backlog) {
  address_ = vboard::testing::ListenOnFreeLoopback(preferred, [&](const std::string& address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in where = Port5001(address);
    // Two sockets that bound at once: the second to listen finds it taken.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
        ::listen(fd_, backlog) == 0) {
      return true;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EADDRINUSE) return false;
    throw std::system_error(error, std::generic_category(), "listen on " + address);
  });
}

int ConnectTo(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in where = Port5001(address);
  ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
  return fd;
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

void Peer::Reset() {
  const linger abort{1, 0};
  if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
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
