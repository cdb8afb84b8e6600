#include "board/transport/os_transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "board/board_codes.h"
#include "board/transport/tcp_failure_texts.h"

namespace pinwright {
namespace {

// A peer that never stops sending must not keep the discard going for ever.
constexpr int kMostDiscards = 64;

}  // namespace

OsTransport::OsTransport(OsTransportLimits limits) : limits_(limits) {}

int32_t OsTransport::TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max,
                                uint32_t* received, std::chrono::milliseconds bound) {
  *received = 0;
  if (max <= 0) return kNoError;
  std::memset(buffer, 0, static_cast<size_t>(max));
  clock().Sleep(std::chrono::milliseconds(100));
  if (connection.socket == kNoSocket) return kTcpReceiveFailed;

  // A peer that has closed its side sends nothing more on this link, and
  // under Wine a link the board reset looks the same (a recv of 0, not an
  // error): nothing came, and the exchange connects again at once. Receiving
  // on would only hold the host until the bound ran out.
  bound = std::clamp(bound, std::chrono::milliseconds{0}, limits_.receiveBound);
  switch (ReceiveOnce(connection, buffer, max, received, bound)) {
    case ReceiveOutcome::kData:
    case ReceiveOutcome::kBoundPassed:
    case ReceiveOutcome::kPeerClosed:
      return kNoError;
    case ReceiveOutcome::kFailed:
      break;
  }
  return kTcpReceiveFailed;
}

bool OsTransport::TcpDiscardPending(const Connection& connection) {
  if (connection.socket == kNoSocket) return false;
  uint8_t scratch[2048];
  // Taken until nothing more waits, so that a board's close behind its last
  // reply shows too.
  for (int round = 0; round < kMostDiscards; ++round) {
    uint32_t taken = 0;
    switch (
        ReceiveOnce(connection, scratch, sizeof scratch, &taken, std::chrono::milliseconds{0})) {
      case ReceiveOutcome::kData:
        break;
      case ReceiveOutcome::kBoundPassed:
        return true;
      case ReceiveOutcome::kPeerClosed:
      case ReceiveOutcome::kFailed:
        return false;
    }
  }
  return true;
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
