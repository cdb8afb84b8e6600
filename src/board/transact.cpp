// One command/reply exchange with a board: the waits, the single resend of a
// serial command, the reconnects of a TCP link.
#include <chrono>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "board/protocol/reply_check.h"

namespace pinwright {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};
constexpr int32_t kTcpReplyMax = 255;
// Polls before the one resend; set lantype restarts the board's network first.
constexpr int32_t kPollsBeforeResend = 20;
constexpr int32_t kPollsBeforeResendLanType = 300;
constexpr int32_t kPollsAfterResend = 50;

bool RepeatsOpcodeAndCode(const ReplyBuffer& reply, const uint8_t* command) {
  return reply[0] == command[0] && reply[1] == command[1];
}

}  // namespace

int32_t DeviceManager::Transact(Connection& connection, const uint8_t* command, uint32_t length,
                                std::string& result, int32_t mode) {
  lastTransportFailure.clear();
  if (connection.IsSerial()) return TransactSerial(connection, command, length, result, mode);
  if (connection.socket != kNoSocket) {
    return TransactTcp(connection, command, length, result, mode);
  }
  return kNotConnected;
}

int32_t DeviceManager::TransactSerial(Connection& connection, const uint8_t* command,
                                      uint32_t length, std::string& result, int32_t mode) {
  // Zero-filled: no command starts with 00, so nothing stale can pass as an
  // echo before the first read.
  ReplyBuffer reply{};
  uint32_t received = 0;

  // Whatever a late reply left queued goes first.
  transport_->SerialRead(connection, reply.data(), kReplyBufferSize, &received);
  const int32_t written = transport_->SerialWrite(connection, command, length);
  if (written != kNoError) return written;

  int32_t triesLeft = (command[0] == kOpcodeSet && command[1] == kSetLanType)
                          ? kPollsBeforeResendLanType
                          : kPollsBeforeResend;
  bool resent = false;
  int32_t pollResult = kNoError;
  while (true) {
    clock_->Sleep(kPollInterval);
    pollResult = transport_->SerialRead(connection, reply.data(), kReplyBufferSize, &received);
    if (triesLeft < 0) {
      if (resent) break;
      pollResult = transport_->SerialWrite(connection, command, length);
      clock_->Sleep(kPollInterval);
      triesLeft = kPollsAfterResend;
      resent = true;
    }
    --triesLeft;
    if (reply[0] == kErrorReply) break;
    if (!RepeatsOpcodeAndCode(reply, command)) continue;
    // This command's answer, but not all of it in this read.
    if (pollResult != kNoError) return kReadFailed;
    break;
  }
  if (pollResult != kNoError) return pollResult;
  return CheckReply(*this, command, length, Reply{reply, received}, result, mode);
}

void DeviceManager::Reconnect(Connection& connection) {
  // The old socket would stay open for good and hold one of the board's few
  // sockets.
  if (connection.socket != kNoSocket) {
    transport_->TcpClose(connection);
    connection.socket = kNoSocket;
  }
  transport_->TcpConnect(connection, kBoardTcpPort);
  clock_->Sleep(kPollInterval);
}

int32_t DeviceManager::TransactTcp(Connection& connection, const uint8_t* command, uint32_t length,
                                   std::string& result, int32_t mode) {
  const auto send = [&]() {
    const int32_t code = transport_->TcpSend(connection, command, length);
    if (code != kNoError) lastTransportFailure = transport_->lastTcpFailure();
    return code;
  };
  ReplyBuffer reply{};
  uint32_t received = 0;
  const auto receive = [&]() {
    return transport_->TcpReceive(connection, reply.data(), kTcpReplyMax, &received);
  };

  if (send() != kNoError) {
    Reconnect(connection);
    if (const int32_t code = send(); code != kNoError) return code;
    lastTransportFailure.clear();
  }
  // Nothing came: the board has likely dropped the link. A receive error
  // does not reconnect.
  if (receive() == kNoError && reply[0] == 0x00) {
    Reconnect(connection);
    if (const int32_t code = send(); code != kNoError) return code;
    receive();
  }
  if (!RepeatsOpcodeAndCode(reply, command)) {
    if (const int32_t code = send(); code != kNoError) return code;
    receive();
  }
  return CheckReply(*this, command, length, Reply{reply, received}, result, mode);
}

}  // namespace pinwright
