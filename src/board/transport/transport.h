// The operating-system side of a board link. The plug-in uses the platform
// transport; exchange tests substitute a scripted one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "board/clock.h"
#include "board/connection.h"

namespace pinwright {

class Transport {
 public:
  virtual ~Transport() = default;

  // 0, or -8 when the port cannot be opened. Writes serialHandle either way.
  virtual int32_t SerialOpen(Connection& connection) = 0;
  // Takes only bytes already queued, never waits. 0 when this read ended in
  // CR LF with at least 3 bytes, -8 when it did not, -23 when it failed.
  // *received is the number of bytes this read put at the buffer's start.
  virtual int32_t SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                             uint32_t* received) = 0;
  // 0, or -9 when the write failed.
  virtual int32_t SerialWrite(const Connection& connection, const uint8_t* bytes,
                              uint32_t count) = 0;
  virtual int32_t SerialClose(const Connection& connection) = 0;

  // 0 when connected within `bound` (none: the transport's own time-out); a
  // non-zero code otherwise, with socket left none. Does not close a socket
  // the record already holds.
  virtual int32_t TcpConnect(Connection& connection, int32_t port,
                             std::optional<std::chrono::milliseconds> bound) = 0;
  // Zeroes max bytes, waits 100 ms, then waits at most `bound` (and never
  // longer than ReceiveBound) for bytes and receives once. 0 (with *received
  // bytes, 0 after the peer closed or the bound passed) or -1 on error.
  virtual int32_t TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max,
                             uint32_t* received, std::chrono::milliseconds bound) = 0;
  // The longest a receive waits for a board that keeps its link open and
  // says nothing.
  virtual std::chrono::milliseconds ReceiveBound() const { return std::chrono::seconds(5); }
  // Throws away what has arrived and not been received yet, without waiting.
  // False when the board has closed its side of the link (or the link
  // failed): a command sent now would go nowhere.
  virtual bool TcpDiscardPending(const Connection& connection) = 0;
  // 0; on failure closes the socket, sets it none and answers a non-zero code.
  virtual int32_t TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) = 0;
  // A record without a socket closes nothing.
  virtual int32_t TcpClose(const Connection& connection) = 0;

  // The text of the latest failed TcpConnect or TcpSend ("Unable to connect
  // to server!\n", ...), which the handlers record as the message.
  const std::string& lastTcpFailure() const { return lastTcpFailure_; }

  // The transport's own waits (the settle time after a serial open, the TCP
  // receive's sleeps) go through the manager's clock.
  void UseClock(Clock& clock) { clock_ = &clock; }

 protected:
  Clock& clock() const { return *clock_; }
  void SetTcpFailure(std::string text) { lastTcpFailure_ = std::move(text); }

 private:
  Clock* clock_ = &SystemClock();
  std::string lastTcpFailure_;
};

// The serial ports and sockets of this operating system.
Transport& PlatformTransport();

}  // namespace pinwright
