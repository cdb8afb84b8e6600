// The serial ports and sockets of the operating system the plug-in runs on.
// serial_win.cpp / tcp_win.cpp implement it with Win32 and Winsock 2,
// serial_posix.cpp / tcp_posix.cpp with POSIX.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "board/transport/transport.h"

namespace pinwright {

struct OsTransportLimits {
  // A board that keeps its socket open and never answers must not hold the
  // host's thread for ever: a receive gives up after this long.
  std::chrono::milliseconds receiveBound{5000};
  // The connect of a board being connected, when the caller sets no bound
  // of its own. POSIX only: the kernel would try a dead address for about two
  // minutes. Windows keeps its own connect time-out (about 21 s).
  std::chrono::milliseconds connectBound{10000};
};

class OsTransport final : public Transport {
 public:
  explicit OsTransport(OsTransportLimits limits = {});
  OsTransport(const OsTransport&) = delete;
  OsTransport& operator=(const OsTransport&) = delete;

  int32_t SerialOpen(Connection& connection) override;
  int32_t SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override;
  int32_t SerialWrite(const Connection& connection, const uint8_t* bytes, uint32_t count) override;
  int32_t SerialClose(const Connection& connection) override;

  int32_t TcpConnect(Connection& connection, int32_t port,
                     std::optional<std::chrono::milliseconds> bound) override;
  int32_t TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max, uint32_t* received,
                     std::chrono::milliseconds bound) override;
  std::chrono::milliseconds ReceiveBound() const override { return limits_.receiveBound; }
  bool TcpDiscardPending(const Connection& connection) override;
  int32_t TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) override;
  int32_t TcpClose(const Connection& connection) override;

 private:
  enum class ReceiveOutcome { kData, kPeerClosed, kBoundPassed, kFailed };
  // One wait of at most `bound`, then one receive: the part of TcpReceive
  // (and, with a bound of 0, of the discard) that each operating system does
  // its own way.
  ReceiveOutcome ReceiveOnce(const Connection& connection, uint8_t* buffer, int32_t max,
                             uint32_t* received, std::chrono::milliseconds bound) const;
  // One send of all the bytes; false when the system reports an error.
  bool SendOnce(const Connection& connection, const uint8_t* bytes, uint32_t count) const;

  const OsTransportLimits limits_;
};

}  // namespace pinwright
