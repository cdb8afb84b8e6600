// TCP links on Windows, through Windows Sockets 2. Winsock is started at
// every connect and cleaned up at every close, so the system's start-up count
// follows the open links.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "board/board_codes.h"
#include "board/ipv4_address.h"
#include "board/transport/os_transport.h"
#include "board/transport/tcp_failure_texts.h"

namespace pinwright {
namespace {

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

SOCKET Socket(const Connection& connection) { return static_cast<SOCKET>(connection.socket); }

// Cleans Winsock up unless a connection took over the start-up.
class WinsockStartup {
 public:
  WinsockStartup() {
    WSADATA data{};
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockStartup() {
    if (started_) WSACleanup();
  }
  WinsockStartup(const WinsockStartup&) = delete;
  WinsockStartup& operator=(const WinsockStartup&) = delete;
  bool started() const { return started_; }
  void KeepForConnection() { started_ = false; }

 private:
  bool started_ = false;
};

// Waits at most `bound`, on `clock`, until `s` is ready for writing (or, with
// `forWriting` false, for reading): above 0 when it is, 0 when the time
// passed, SOCKET_ERROR when the wait failed. A failed connect shows in the
// exception set.
int WaitForSocket(Clock& clock, SOCKET s, bool forWriting, std::chrono::milliseconds bound) {
  int ready = 0;
  clock.WaitFor(bound, [&](std::chrono::milliseconds timeout) {
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    const auto ms = timeout.count();
    timeval limit{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    ready = forWriting ? select(0, nullptr, &wanted, &failed, &limit)
                       : select(0, &wanted, nullptr, nullptr, &limit);
    return ready != 0;
  });
  return ready;
}

// Without a bound the system's own connect time-out applies. With one, the
// attempt runs non-blocking and is given up when the bound passes.
bool ConnectWithin(SOCKET s, const addrinfo& address,
                   std::optional<std::chrono::milliseconds> bound, Clock& clock) {
  const auto length = static_cast<int>(address.ai_addrlen);
  if (!bound) return connect(s, address.ai_addr, length) != SOCKET_ERROR;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  bool connected = connect(s, address.ai_addr, length) != SOCKET_ERROR;
  if (!connected && WSAGetLastError() == WSAEWOULDBLOCK &&
      WaitForSocket(clock, s, true, *bound) > 0) {
    int error = 0;
    int size = sizeof error;
    connected = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 &&
                error == 0;
  }
  return connected;
}

}  // namespace

int32_t OsTransport::TcpConnect(Connection& connection, int32_t port,
                                std::optional<std::chrono::milliseconds> bound) {
  WinsockStartup winsock;
  if (!winsock.started()) {
    SetTcpFailure(kWinsockStartupFailed);
    return kTcpFailure;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(DecimalIpv4(connection.connectionID).c_str(),
                                 std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    SetTcpFailure(kLookupFailedPrefix + std::to_string(lookup) + "\n");
    return kTcpFailure;
  }
  const AddressList addresses(found);

  connection.socket = kNoSocket;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    const SOCKET s = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    connection.socket = static_cast<SocketHandle>(s);
    if (s == INVALID_SOCKET) {
      SetTcpFailure(kSocketFailedPrefix + std::to_string(WSAGetLastError()) + "\n");
      return kTcpFailure;
    }
    if (ConnectWithin(s, *address, bound, clock())) break;
    closesocket(s);
    connection.socket = kNoSocket;
  }
  if (connection.socket == kNoSocket) {
    SetTcpFailure(kUnableToConnect);
    return kTcpFailure;
  }
  u_long nonBlocking = 0;
  ioctlsocket(Socket(connection), FIONBIO, &nonBlocking);
  winsock.KeepForConnection();
  return kNoError;
}

OsTransport::ReceiveOutcome OsTransport::ReceiveOnce(const Connection& connection, uint8_t* buffer,
                                                     int32_t max, uint32_t* received,
                                                     std::chrono::milliseconds bound) const {
  const SOCKET s = Socket(connection);
  const int ready = WaitForSocket(clock(), s, false, bound);
  if (ready == SOCKET_ERROR) return ReceiveOutcome::kFailed;
  if (ready == 0) return ReceiveOutcome::kBoundPassed;

  // Windows answers a link the board reset with WSAECONNRESET; Wine 8
  // answers it with 0, as it does a close. Either way nothing more comes.
  const int got = recv(s, reinterpret_cast<char*>(buffer), max, 0);
  if (got == SOCKET_ERROR) return ReceiveOutcome::kFailed;
  if (got == 0) return ReceiveOutcome::kPeerClosed;
  *received = static_cast<uint32_t>(got);
  return ReceiveOutcome::kData;
}

bool OsTransport::SendOnce(const Connection& connection, const uint8_t* bytes,
                           uint32_t count) const {
  return send(Socket(connection), reinterpret_cast<const char*>(bytes), static_cast<int>(count),
              0) != SOCKET_ERROR;
}

int32_t OsTransport::TcpClose(const Connection& connection) {
  // Without a socket no start-up is pending for this record: a clean-up here
  // would take one that belongs to another link or to the host.
  if (connection.socket == kNoSocket) return kNoError;
  closesocket(Socket(connection));
  WSACleanup();
  return kNoError;
}

}  // namespace pinwright
