// TCP links on POSIX: a client of port 5001 at the board's IPv4 address.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "board/board_codes.h"
#include "board/ipv4_address.h"
#include "board/transport/os_transport.h"
#include "board/transport/poll_posix.h"
#include "board/transport/tcp_failure_texts.h"

namespace pinwright {
namespace {

// Frees the getaddrinfo list when the AddressList leaves scope, so the early return on a socket
// failure inside the loop does not leak it.
struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// The descriptor is kept in the record as a SocketHandle and cast back to int here.
int Fd(const Connection& connection) { return static_cast<int>(connection.socket); }

// When F_GETFL fails, the flags are left as they are rather than overwritten with a value built
// from -1.
void SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// Connects within `bound` on `clock`; the socket is left in blocking mode.
bool ConnectWithin(int fd, const addrinfo& address, std::chrono::milliseconds bound, Clock& clock) {
  // Non-blocking, connect returns EINPROGRESS at once instead of running to the system's own
  // connect time-out.
  SetNonBlocking(fd, true);
  int result = ::connect(fd, address.ai_addr, address.ai_addrlen);
  // An immediate success keeps result 0 and skips the wait; any other error keeps result non-zero,
  // so the address is given up.
  if (result != 0 && errno == EINPROGRESS) {
    // Writable alone does not mean connected: a refused attempt also wakes the wait, so SO_ERROR
    // decides, and only a wait result of 1 with error 0 counts as success.
    result = WaitForDescriptor(clock, fd, POLLOUT, bound);
    int error = 0;
    socklen_t size = sizeof error;
    result =
        (result == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            ? 0
            : -1;
  }
  // Blocking is restored on every path, so a send on the connected socket waits for buffer room.
  SetNonBlocking(fd, false);
  return result == 0;
}

}  // namespace

// Tries the resolved addresses in order. The first one that connects within the bound becomes the
// record's socket.
int32_t OsTransport::TcpConnect(Connection& connection, int32_t port,
                                std::optional<std::chrono::milliseconds> bound) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(DecimalIpv4(connection.connectionID).c_str(),
                                   std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    // For example, a lookup code of n gives the text "getaddrinfo failed with error: n" followed
    // by a newline.
    SetTcpFailure(kLookupFailedPrefix + std::to_string(lookup) + "\n");
    return kTcpFailure;
  }
  const AddressList addresses(found);

  // Set before the loop so the check after it can tell that no address connected.
  connection.socket = kNoSocket;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    const int fd =
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    // A socket failure ends the whole connect without trying the remaining addresses.
    if (fd < 0) {
      SetTcpFailure(kSocketFailedPrefix + std::to_string(errno) + "\n");
      return kTcpFailure;
    }
    // Without a bound the transport's limits_.connectBound applies, so a connect here always has a
    // time limit.
    if (ConnectWithin(fd, *address, bound.value_or(limits_.connectBound), clock())) {
      connection.socket = static_cast<SocketHandle>(fd);
      break;
    }
    ::close(fd);
  }
  if (connection.socket == kNoSocket) {
    SetTcpFailure(kUnableToConnect);
    return kTcpFailure;
  }
  return kNoError;
}

// Waits at most `bound` for readable data, then takes one recv of up to max bytes. *received is
// written only for kData.
OsTransport::ReceiveOutcome OsTransport::ReceiveOnce(const Connection& connection, uint8_t* buffer,
                                                     int32_t max, uint32_t* received,
                                                     std::chrono::milliseconds bound) const {
  const int fd = Fd(connection);
  for (;;) {
    const int ready = WaitForDescriptor(clock(), fd, POLLIN, bound);
    if (ready < 0) return ReceiveOutcome::kFailed;
    if (ready == 0) return ReceiveOutcome::kBoundPassed;

    const ssize_t got = ::recv(fd, buffer, static_cast<size_t>(max), 0);
    // An interrupted recv goes back to the wait, which starts the full bound again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReceiveOutcome::kFailed;
    // A recv of 0 is the peer's orderly close; the buffer is left untouched.
    if (got == 0) return ReceiveOutcome::kPeerClosed;
    *received = static_cast<uint32_t>(got);
    return ReceiveOutcome::kData;
  }
}

bool OsTransport::SendOnce(const Connection& connection, const uint8_t* bytes,
                           uint32_t count) const {
  ssize_t sent = -1;
  // A board that reset the link must not raise SIGPIPE in the host.
  do {
    // With MSG_NOSIGNAL a reset link shows as a failed send instead of a signal; only EINTR is
    // retried.
    sent = ::send(Fd(connection), bytes, count, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent >= 0;
}

int32_t OsTransport::TcpClose(const Connection& connection) {
  // The record is const, so its socket value stays as it was after the close.
  if (connection.socket != kNoSocket) ::close(Fd(connection));
  return kNoError;
}

}  // namespace pinwright
