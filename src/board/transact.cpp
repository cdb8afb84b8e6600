// One command/reply exchange with a board: the waits, the single resend of a
// command, the reconnects of a TCP link. A reply may reach the computer in
// pieces on either link, after noise, a status line or a late reply to
// something else: the pieces are gathered until the answer is as long as its
// layout fixes, on a serial line through the first CR LF after that. A reply
// that ends shorter is refused.
#include <chrono>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/ipv4_address.h"
#include "board/protocol/frame.h"
#include "board/protocol/gathered_reply.h"
#include "board/protocol/reply_check.h"

namespace pinwright {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};
// Polls before the one resend; set lantype restarts the board's network first.
constexpr int32_t kPollsBeforeResend = 20;
constexpr int32_t kPollsBeforeResendLanType = 300;
constexpr int32_t kPollsAfterResend = 50;
// A board that never stops sending must not keep the drain going for ever.
constexpr int kMostDrainReads = 64;
// A board gone from the network holds each connect attempt for the bound;
// after a failed attempt its calls answer at once for the pause.
constexpr std::chrono::milliseconds kReconnectBound{2000};
constexpr std::chrono::milliseconds kReconnectPause{10000};

// The answer of a reply that has ended: refused when it is shorter than its
// layout, longer than the link carries or than any reply, else checked and
// decoded up to its extent.
int32_t Conclude(DeviceManager& manager, const GatheredReply& reply, ReplyState state,
                 const uint8_t* command, uint32_t length, std::string& result, int32_t mode) {
  if (reply.Answers() && (state == ReplyState::kShort || state == ReplyState::kTooLong ||
                          state == ReplyState::kRefused)) {
    return RefuseShortReply(command, result);
  }
  return CheckReply(manager, command, length, reply.reply(), result, mode);
}

}  // namespace

int32_t DeviceManager::Transact(Connection& connection, const uint8_t* command, uint32_t length,
                                std::string& result, int32_t mode) {
  lastTransportFailure.clear();
  if (connection.IsSerial()) return TransactSerial(connection, command, length, result, mode);
  // A board whose link failed in an earlier exchange is reached again here.
  if (connection.socket == kNoSocket &&
      (!IsDottedIpv4(connection.connectionID) || Reconnect(connection) != kNoError)) {
    lastTransportFailure.clear();
    return kNotConnected;
  }
  return TransactTcp(connection, command, length, result, mode);
}

void DeviceManager::DrainSerial(const Connection& connection) {
  ReplyBuffer scratch;
  for (int read = 0; read < kMostDrainReads; ++read) {
    uint32_t received = 0;
    transport_->SerialRead(connection, scratch.data(), kReplyBufferSize, &received);
    if (received < kReplyBufferSize) return;
  }
}

int32_t DeviceManager::TransactSerial(Connection& connection, const uint8_t* command,
                                      uint32_t length, std::string& result, int32_t mode) {
  // Whatever a late reply left queued goes first: it is no answer to this
  // command.
  DrainSerial(connection);
  const int32_t written = transport_->SerialWrite(connection, command, length);
  if (written != kNoError) return written;

  GatheredReply reply(command, length, LineEnd::kRequired);
  int32_t triesLeft = (command[0] == kOpcodeSet && command[1] == kSetLanType)
                          ? kPollsBeforeResendLanType
                          : kPollsBeforeResend;
  bool resendPassed = false;
  bool readFailed = false;
  ReplyState state = ReplyState::kGathering;
  while (true) {
    clock_->Sleep(kPollInterval);
    uint32_t received = 0;
    readFailed =
        transport_->SerialRead(connection, reply.end(), reply.room(), &received) == kReadFailed;
    reply.Added(received);
    state = reply.Judge(received > 0 ? Ending::kOpen : Ending::kPaused);
    if (triesLeft < 0) {
      if (resendPassed) break;
      // An answer that has begun is waited for, never asked for again: the
      // board would carry the command out twice.
      if (!reply.Answers()) {
        transport_->SerialWrite(connection, command, length);
        clock_->Sleep(kPollInterval);
      }
      triesLeft = kPollsAfterResend;
      resendPassed = true;
    }
    --triesLeft;
    if (state == ReplyState::kError) break;
    if (!reply.Answers()) {
      if (reply.room() == 0) reply.Restart();
      continue;
    }
    if (readFailed) return kReadFailed;
    if (state == ReplyState::kWhole || state == ReplyState::kRefused) break;
    // The buffer is full and the answer has not ended, or it cannot fit.
    if (state == ReplyState::kShort || state == ReplyState::kTooLong) return kReadFailed;
  }
  if (readFailed) return kReadFailed;
  if (state != ReplyState::kWhole && state != ReplyState::kError && state != ReplyState::kRefused) {
    // The waits ran out: what stands is judged as ended, which may still
    // find an answer behind a reply cut short.
    state = reply.Judge(Ending::kCut);
  }
  if (!reply.Answers()) {
    // Nothing answered, or a line that is not this command's answer.
    return state == ReplyState::kError || reply.Whole()
               ? Conclude(*this, reply, ReplyState::kWhole, command, length, result, mode)
               : kNoCompleteReply;
  }
  // An answer that never ended: -23; one that ended short is refused.
  if (state == ReplyState::kTooLong || (state == ReplyState::kShort && !reply.Whole())) {
    return kReadFailed;
  }
  return Conclude(*this, reply, state, command, length, result, mode);
}

int32_t DeviceManager::Reconnect(Connection& connection) {
  // A board that did not answer a moment ago is not tried again at every
  // call and idle poll: each attempt would hold the host for the bound.
  if (connection.reconnectPausedUntil && clock_->Now() < *connection.reconnectPausedUntil) {
    return kNotConnected;
  }
  // The old socket would stay open for good and hold one of the board's few
  // sockets.
  if (connection.socket != kNoSocket) {
    transport_->TcpClose(connection);
    connection.socket = kNoSocket;
  }
  const int32_t code = transport_->TcpConnect(connection, kBoardTcpPort, kReconnectBound);
  if (code == kNoError) {
    connection.reconnectPausedUntil.reset();
  } else {
    connection.reconnectPausedUntil = clock_->Now() + kReconnectPause;
  }
  clock_->Sleep(kPollInterval);
  return code;
}

int32_t DeviceManager::TransactTcp(Connection& connection, const uint8_t* command, uint32_t length,
                                   std::string& result, int32_t mode) {
  const auto send = [&]() {
    // What is still queued from an earlier reply would be read as this
    // one's. A board that closed its side after its last reply (as simple
    // network sketches do) is connected again before the command goes out.
    if (connection.socket != kNoSocket && !transport_->TcpDiscardPending(connection)) {
      Reconnect(connection);
    }
    const int32_t code = transport_->TcpSend(connection, command, length);
    if (code != kNoError) lastTransportFailure = transport_->lastTcpFailure();
    return code;
  };
  GatheredReply reply(command, length, LineEnd::kOptional);
  ReplyState state = ReplyState::kGathering;
  bool heard = false;
  // Receives until the reply is whole, for at most one receive bound
  // whatever the board sends meanwhile, quiet waits included. A receive that
  // brings nothing within its bound, or fails, ends the gathering; so does
  // the quiet after an answer whose end its bytes do not tell.
  const auto gather = [&]() -> int32_t {
    reply.Restart();
    heard = false;
    const std::chrono::milliseconds deadline = clock_->Now() + transport_->ReceiveBound();
    Ending ending = Ending::kCut;
    int32_t failure = kNoError;
    state = ReplyState::kGathering;
    while (reply.room() > 0) {
      const std::chrono::milliseconds left = deadline - clock_->Now();
      if (left <= std::chrono::milliseconds{0}) break;
      const bool quiet = state == ReplyState::kAwaitsQuiet;
      uint32_t received = 0;
      const int32_t code =
          transport_->TcpReceive(connection, reply.end(), static_cast<int32_t>(reply.room()),
                                 &received, quiet ? std::chrono::milliseconds{0} : left);
      reply.Added(received);
      heard = heard || received > 0;
      if (code != kNoError) {
        failure = code;
        break;
      }
      if (received == 0) {
        if (quiet) ending = Ending::kQuiet;
        break;
      }
      state = reply.Judge(Ending::kOpen);
      if (state != ReplyState::kGathering && state != ReplyState::kAwaitsQuiet) return kNoError;
    }
    // Nothing more comes in this gathering: what stands is judged as ended.
    state = reply.Judge(ending);
    return failure;
  };

  if (send() != kNoError) {
    Reconnect(connection);
    if (const int32_t code = send(); code != kNoError) return code;
    lastTransportFailure.clear();
  }
  // Nothing came: the board has likely dropped the link. A receive error
  // does not reconnect.
  if (gather() == kNoError && !heard) {
    Reconnect(connection);
    if (const int32_t code = send(); code != kNoError) return code;
    gather();
  }
  if (!reply.Answers()) {
    if (const int32_t code = send(); code != kNoError) return code;
    gather();
  }
  return Conclude(*this, reply, state, command, length, result, mode);
}

}  // namespace pinwright
