/*
 * ScriptedTransport plays the board side for tests. It records opens, writes, closes, connects,
 * receives and sends in log, and draws each outcome from per-test maps and queues. Every wait goes
 * through clock(), so only virtual time passes. Serial reads drain queued, keyed by a running read
 * number. TCP receives pop timed entries from receives, with any waiting bytes delivered first.
 * NoteBrought stamps each nonempty delivery with its time and the byte total before it, so tests
 * can check when a reply's bytes arrived.
 */
#include "fakes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/board_codes.h"

namespace pinwright::test {

// Sized once up front: GCC 12 at -O3 takes an insert into a vector that is
// exactly full (one built from a short brace list) for a write past its
// end (-Warray-bounds), although that branch runs only when there is room.
Bytes Framed(const Bytes& head, const Bytes& body) {
  Bytes reply;
  reply.reserve(head.size() + body.size() + 2);
  reply.insert(reply.end(), head.begin(), head.end());
  reply.insert(reply.end(), body.begin(), body.end());
  reply.push_back(0x0D);
  reply.push_back(0x0A);
  return reply;
}

// Matches whole prefixes only, so "open " counts "open COM3" but not "tcp-connect …". An entry
// shorter than the prefix never matches.
int ScriptedTransport::Count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& entry) {
    return entry.compare(0, prefix.size(), prefix) == 0;
  }));
}

// Zero-byte reads are not recorded. Deliveries of 4 and then 6 bytes give broughtAfter {0, 4} and
// leave brought at 10.
void ScriptedTransport::NoteBrought(size_t count) {
  if (count == 0) return;
  broughtBytesAt.push_back(clock().Now());
  broughtAfter.push_back(brought);
  brought += count;
}

// A mapped failure returns its code at once, with no handle and no sleep. Success hands out
// increasing handles and costs 2 s.
int32_t ScriptedTransport::SerialOpen(Connection& connection) {
  log.push_back("open " + connection.connectionID);
  const auto failure = openFailures.find(connection.connectionID);
  if (failure != openFailures.end()) {
    connection.serialHandle = kNoSerialHandle;
    return failure->second;
  }
  connection.serialHandle = nextHandle++;
  clock().Sleep(std::chrono::seconds(2));
  return kNoError;
}

int32_t ScriptedTransport::SerialRead(const Connection&, uint8_t* buffer, uint32_t max,
                                      uint32_t* received) {
  // Every call takes a number from 0, failing ones included. arrivals and readFailures are keyed
  // on it.
  const int number = reads++;
  readMaxes.push_back(max);
  *received = 0;
  // Arrivals for this read are delivered before the failure check, so a read that fails still
  // leaves its bytes for the next one.
  if (const auto arriving = arrivals.find(number); arriving != arrivals.end()) {
    Arrive(arriving->second);
  }
  if (readFailures.count(number) != 0) return readFailures[number];
  // At most max bytes are taken; the rest stays queued.
  const uint32_t n = std::min<uint32_t>(max, static_cast<uint32_t>(queued.size()));
  std::copy(queued.begin(), queued.begin() + n, buffer);
  queued.erase(queued.begin(), queued.begin() + n);
  *received = n;
  NoteBrought(n);
  // The reply is complete only if this read alone returned at least 3 bytes ending in 0D 0A. A
  // read of just those two bytes reports kNoCompleteReply.
  return (n >= 3 && buffer[n - 2] == 0x0D && buffer[n - 1] == 0x0A) ? kNoError : kNoCompleteReply;
}

// The write is logged, timed and tied to the current read count even when it fails.
int32_t ScriptedTransport::SerialWrite(const Connection&, const uint8_t* bytes, uint32_t count) {
  const Bytes written(bytes, bytes + count);
  writes.push_back(written);
  sentAt.push_back(clock().Now());
  writeBeforeRead.push_back(reads);
  log.push_back("write");
  int32_t code = kNoError;
  if (!writeResults.empty()) {
    code = writeResults.front();
    writeResults.pop_front();
  }
  // A failed write reaches no onWrite hook, so it gets no scripted reply.
  if (code == kNoError && onWrite) onWrite(written);
  return code;
}

int32_t ScriptedTransport::SerialClose(const Connection& connection) {
  log.push_back("close " + std::to_string(connection.serialHandle));
  return kNoError;
}

// A queued result is consumed even when the board is unreachable. In that case the connect waits
// out the bound, or 10 s without one, and fails with kTcpFailure.
int32_t ScriptedTransport::TcpConnect(Connection& connection, int32_t port,
                                      std::optional<std::chrono::milliseconds> bound) {
  log.push_back("tcp-connect " + connection.connectionID + ":" + std::to_string(port));
  connectBounds.push_back(bound);
  int32_t code = kNoError;
  if (!connectResults.empty()) {
    code = connectResults.front();
    connectResults.pop_front();
  }
  if (unreachable) {
    clock().Sleep(bound.value_or(std::chrono::seconds(10)));
    code = kTcpFailure;
  }
  if (code != kNoError) {
    connection.socket = kNoSocket;
    SetTcpFailure("Unable to connect to server!\n");
    return code;
  }
  connection.socket = nextSocket++;
  // A new link starts with the peer open again.
  peerClosed = false;
  return kNoError;
}

int32_t ScriptedTransport::TcpReceive(const Connection&, uint8_t* buffer, int32_t max,
                                      uint32_t* received, std::chrono::milliseconds bound) {
  log.push_back("receive");
  receiveBounds.push_back(bound);
  // The whole buffer is zeroed, not just the bytes delivered.
  std::memset(buffer, 0, static_cast<size_t>(max));
  // Every receive costs 100 ms before anything is delivered.
  clock().Sleep(std::chrono::milliseconds(100));
  *received = 0;
  // Waiting bytes are delivered first, with no delay.
  if (!waiting.empty()) receives.push_front({kNoError, std::exchange(waiting, {})});
  if (receives.empty() || peerClosed || receives.front().after > bound) {
    // The bound passes first; what is still coming comes that much sooner.
    clock().Sleep(bound);
    if (!receives.empty()) receives.front().after -= bound;
    return kNoError;
  }
  // The entry's delay is slept through before its bytes are copied.
  const Receive next = receives.front();
  receives.pop_front();
  clock().Sleep(next.after);
  const size_t n = std::min(next.bytes.size(), static_cast<size_t>(max));
  std::copy(next.bytes.begin(), next.bytes.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  *received = static_cast<uint32_t>(n);
  // Only a successful entry is split. Its leftover returns to the front with no further delay,
  // while a failing entry's leftover is dropped.
  if (n < next.bytes.size() && next.code == kNoError) {
    receives.push_front(
        {kNoError, Bytes(next.bytes.begin() + static_cast<std::ptrdiff_t>(n), next.bytes.end())});
  }
  NoteBrought(n);
  // Once a peer that hangs up has delivered bytes, every later receive waits out its bound empty.
  if (n > 0 && hangsUpAfterReply) peerClosed = true;
  return next.code;
}

bool ScriptedTransport::TcpDiscardPending(const Connection&) {
  // The waiting bytes are recorded as discarded. The result turns false once the peer has closed.
  discarded.push_back(std::exchange(waiting, {}));
  return !peerClosed;
}

int32_t ScriptedTransport::TcpSend(Connection& connection, const uint8_t* bytes, uint32_t count) {
  log.push_back("send " + std::to_string(connection.socket));
  sent.emplace_back(bytes, bytes + count);
  sentAt.push_back(clock().Now());
  // Without a queued result, a send succeeds unless the connection has no socket. A queued result
  // overrides both cases.
  int32_t code = connection.socket == kNoSocket ? kTcpFailure : kNoError;
  if (!sendResults.empty()) {
    code = sendResults.front();
    sendResults.pop_front();
  }
  // The failure closes the link and clears the socket, so without a queued result the next send on
  // this connection fails too.
  if (code != kNoError) {
    TcpClose(connection);
    connection.socket = kNoSocket;
    SetTcpFailure("ERROR writing to socket");
  }
  return code;
}

int32_t ScriptedTransport::TcpClose(const Connection& connection) {
  // Nothing is logged for a connection that has no socket.
  if (connection.socket != kNoSocket)
    log.push_back("tcp-close " + std::to_string(connection.socket));
  return kNoError;
}

}  // namespace pinwright::test
