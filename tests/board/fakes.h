// Test stand-ins for the board link's services: a clock that only counts
// and a transport that plays a scripted board in memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/board_codes.h"
#include "board/clock.h"
#include "board/transport/transport.h"

namespace pinwright::test {

using Bytes = std::vector<uint8_t>;

// `head`, then `body`, then CR LF: a reply as the board frames it.
Bytes Framed(const Bytes& head, const Bytes& body);

class VirtualClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    sleeps.push_back(duration);
    now += duration < tick ? tick : duration;
  }
  std::chrono::milliseconds Now() override { return now; }
  // An event that has not come within `realWait` of real time counts as
  // never coming: the whole bound passes in virtual time.
  bool WaitFor(std::chrono::milliseconds bound,
               const std::function<bool(std::chrono::milliseconds)>& wait) override {
    if (wait(std::min(bound, realWait))) return true;
    Sleep(bound);
    return false;
  }

  std::chrono::milliseconds now{0};
  std::vector<std::chrono::milliseconds> sleeps;  // as asked for
  // The shortest sleep the clock can make: Windows sleeps a timer tick
  // (about 15.6 ms) however short a sleep is asked for.
  std::chrono::milliseconds tick{0};
  // How long a wait for a real socket may take in real time; 0 asks once.
  std::chrono::milliseconds realWait{0};
};

// Serial: bytes reach the input queue just before a chosen read (read 0 is
// the first read of the port), and `onWrite` may answer what was written.
// TCP: bytes `waiting` on the socket go to the next receive, unless a
// discard takes them first; otherwise each receive takes the next scripted
// outcome, which arrives `after` its wait began, and none left means the peer
// has gone quiet (0, nothing received once the receive's bound has passed).
// What does not fit the receive's buffer waits for the next, as on a socket.
// Every call but the discard is logged.
class ScriptedTransport final : public Transport {
 public:
  struct Receive {
    int32_t code = 0;
    Bytes bytes;
    std::chrono::milliseconds after{0};
  };

  int32_t SerialOpen(Connection& connection) override;
  int32_t SerialRead(const Connection& connection, uint8_t* buffer, uint32_t max,
                     uint32_t* received) override;
  int32_t SerialWrite(const Connection& connection, const uint8_t* bytes, uint32_t count) override;
  int32_t SerialClose(const Connection& connection) override;
  int32_t TcpConnect(Connection& connection, int32_t port,
                     std::optional<std::chrono::milliseconds> bound) override;
  int32_t TcpReceive(const Connection& connection, uint8_t* buffer, int32_t max, uint32_t* received,
                     std::chrono::milliseconds bound) override;
  bool TcpDiscardPending(const Connection& connection) override;
  int32_t TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) override;
  int32_t TcpClose(const Connection& connection) override;

  // Bytes the board sends now.
  void Arrive(const Bytes& bytes) { queued.insert(queued.end(), bytes.begin(), bytes.end()); }
  // Log entries that start with `prefix`.
  int Count(const std::string& prefix) const;

  // Serial script.
  std::map<std::string, int32_t> openFailures;  // by connectionID
  std::map<int, Bytes> arrivals;                // read number -> bytes arriving before it
  std::map<int, int32_t> readFailures;          // read number -> -23
  std::deque<int32_t> writeResults;             // next write results; 0 when empty
  std::function<void(const Bytes&)> onWrite;
  // TCP script.
  std::deque<int32_t> connectResults;  // next connect results; 0 when empty
  std::deque<int32_t> sendResults;     // next send results; 0 when empty
  std::deque<Receive> receives;
  Bytes waiting;
  // A board off the network: every connect fails once its bound (10 s when
  // it has none) has passed.
  bool unreachable = false;
  // A board that closes its side of the link after each reply it sends; a
  // discard sees it, and a new connect opens a fresh link.
  bool hangsUpAfterReply = false;
  bool peerClosed = false;

  // What happened.
  std::deque<uint8_t> queued;
  int reads = 0;
  std::vector<uint32_t> readMaxes;
  std::vector<Bytes> writes;
  std::vector<int> writeBeforeRead;  // the read number that followed each write
  std::vector<Bytes> sent;
  // When each serial read or TCP receive that brought bytes returned, and
  // how many bytes the reads before it had brought.
  std::vector<std::chrono::milliseconds> broughtBytesAt;
  std::vector<size_t> broughtAfter;
  size_t brought = 0;
  // When each serial write or TCP send was made.
  std::vector<std::chrono::milliseconds> sentAt;
  std::vector<Bytes> discarded;  // what each discard took
  std::vector<std::optional<std::chrono::milliseconds>> connectBounds;
  std::vector<std::chrono::milliseconds> receiveBounds;
  std::vector<std::string> log;
  SerialHandle nextHandle = 10;
  SocketHandle nextSocket = 100;

 private:
  // A read or receive brought `count` bytes.
  void NoteBrought(size_t count);
};

}  // namespace pinwright::test
