/*
 * Gives the tests a POSIX client for the board's TCP port kBoardTcpPort. Connect blocks until
 * connected. StartConnect begins a non-blocking connect, and ConnectOutcome later polls for how it
 * ended. Ask writes hex text and reads a fixed count of reply bytes. ReceiveAtEnd tells an orderly
 * close from a reset or silence. Every socket comes back in a UniqueFd, left invalid when the
 * connect fails.
 */
#include "tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "board_process.h"
#include "hex_text.h"
#include "options.h"

namespace pinwright::vboard::testing {
namespace {

sockaddr_in BoardAddress(const std::string& address) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(kBoardTcpPort);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  return where;
}

}  // namespace

UniqueFd Connect(const std::string& address) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in where = BoardAddress(address);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    socket.Reset();
  }
  return socket;
}

UniqueFd StartConnect(const std::string& address) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const sockaddr_in where = BoardAddress(address);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 &&
      errno != EINPROGRESS) {
    socket.Reset();
  }
  return socket;
}

// A non-blocking connect ends when the socket turns writable; SO_ERROR then holds 0 or the
// connect's error. A poll timeout is reported as EINPROGRESS, still pending.
int ConnectOutcome(int socket, std::chrono::milliseconds timeout) {
  pollfd ready{socket, POLLOUT, 0};
  const int polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
  if (polled < 0) return errno;
  if (polled == 0) return EINPROGRESS;
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
  return error;
}

std::string Ask(int socket, const std::string& command, size_t replyLength) {
  WriteBytes(socket, FromHex(command));
  return HexBytes(ReadBytes(socket, replyLength));
}

int ReceiveAtEnd(int socket) {
  pollfd ready{socket, POLLIN, 0};
  // A timeout sets errno to EAGAIN itself, since poll leaves errno unchanged on a timeout.
  if (::poll(&ready, 1, 5000) <= 0) {
    errno = EAGAIN;
    return -1;
  }
  uint8_t byte;
  // recv gives 0 on FIN or -1 with errno on a reset; any byte read maps to 1.
  const ssize_t n = ::recv(socket, &byte, 1, MSG_DONTWAIT);
  return n > 0 ? 1 : static_cast<int>(n);
}

}  // namespace pinwright::vboard::testing
