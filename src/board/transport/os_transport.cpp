#include "board/transport/os_transport.h"

#include <chrono>
#include <cstring>

#include "board/board_codes.h"
#include "board/transport/tcp_failure_texts.h"

namespace pinwright {

OsTransport::OsTransport(OsTransportLimits limits) : limits_(limits) {}

int32_t OsTransport::TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max,
                                uint32_t* received) {
  *received = 0;
  if (max <= 0) return kNoError;
  std::memset(buffer, 0, static_cast<size_t>(max));
  clock().Sleep(std::chrono::milliseconds(100));
  if (connection.socket == kNoSocket) return kTcpReceiveFailed;

  // A peer that has closed its side answers every receive at once with
  // nothing; after 5000 of those the reply counts as empty.
  for (int attempt = 0; attempt < 5000; ++attempt) {
    switch (ReceiveOnce(connection, buffer, max, received)) {
      case ReceiveOutcome::kData:
      case ReceiveOutcome::kBoundPassed:
        return kNoError;
      case ReceiveOutcome::kFailed:
        return kTcpReceiveFailed;
      case ReceiveOutcome::kPeerClosed:
        clock().Sleep(std::chrono::milliseconds(1));
        break;
    }
  }
  return kNoError;
}

int32_t OsTransport::TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) {
  if (connection.socket != kNoSocket && SendOnce(connection, bytes, count)) return kNoError;
  TcpClose(connection);
  connection.socket = kNoSocket;  // closed: never close that number again
  SetTcpFailure(kSendFailed);
  return kTcpFailure;
}

Transport& PlatformTransport() {
  static OsTransport transport;
  return transport;
}

}  // namespace pinwright
