// TCP links on Windows, through Windows Sockets 2. Winsock is started at
// every connect and cleaned up at every close, so the system's start-up count
// follows the open links.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <memory>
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

}  // namespace

int32_t OsTransport::TcpConnect(Connection& connection, int32_t port) {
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
    if (connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) != SOCKET_ERROR) break;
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
                                                     int32_t max, uint32_t* received) const {
  const SOCKET s = Socket(connection);
  int ready = 0;
  clock().WaitFor(limits_.receiveBound, [&](std::chrono::milliseconds timeout) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    const auto ms = timeout.count();
    timeval bound{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    ready = select(0, &readable, nullptr, nullptr, &bound);
    return ready != 0;
  });
  if (ready == SOCKET_ERROR) return ReceiveOutcome::kFailed;
  if (ready == 0) return ReceiveOutcome::kBoundPassed;

  const int got = recv(s, reinterpret_cast<char*>(buffer), max, 0);
  if (got == SOCKET_ERROR) return ReceiveOutcome::kFailed;
  if (got == 0) return ReceiveOutcome::kPeerClosed;
  *received = static_cast<uint32_t>(got);
  return ReceiveOutcome::kData;
}

uint32_t OsTransport::TakeArrived(const Connection& connection, uint8_t* buffer,
                                  uint32_t max) const {
  // The socket blocks: ask only for what the system already holds.
  u_long arrived = 0;
  if (ioctlsocket(Socket(connection), FIONREAD, &arrived) != 0 || arrived == 0) return 0;
  const int wanted = static_cast<int>(arrived < max ? arrived : max);
  const int got = recv(Socket(connection), reinterpret_cast<char*>(buffer), wanted, 0);
  return got > 0 ? static_cast<uint32_t>(got) : 0;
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
