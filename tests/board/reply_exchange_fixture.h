// One exchange against a scripted board in virtual time, on either link (the
// test's parameter: true for TCP), with the reply delivered in pieces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "fakes.h"

namespace pinwright::test {

using Pieces = std::vector<Bytes>;
using std::chrono::milliseconds;

struct Case {
  const char* name;
  Bytes command;
  Bytes reply;
  int32_t mode;
  std::string answer;
  int32_t code = kNoError;
  // Over TCP, a reply two data bytes short that came with its CR LF cannot
  // be told from a whole one whose data end in 0D 0A and that came without.
  bool shortOverTcp = true;
};

// A query, a write and a set, each with the board's answer.
inline const Case kFirmwareQuery = {"firmware query",
                                    {0x04, 0x01, 0x0D, 0x0A, 0x00},
                                    {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x0D, 0x0A},
                                    kTypeOfDataNumber,
                                    "1.0.0.16"};
inline const Case kOutputWrite = {"output write",
                                  {0x03, 0x01, 0x0D, 0x01, 0x0D, 0x0A},
                                  {0x03, 0x01, 0x0D, 0x0A},
                                  kTypeOfDataNumber,
                                  ""};
inline const Case kLcdEnabledSet = {
    "lcd enabled set", {0x05, 0x0B, 0x01, 0x0D, 0x0A}, {}, kTypeOfDataNumber, "0"};
// A read of pin 13's input, which is high.
inline const Case kInputRead = {"input read",
                                {0x02, 0x01, 0x0D, 0x0D, 0x0A},
                                {0x02, 0x01, 0x0D, 0x01, 0x0D, 0x0A},
                                kTypeOfDataNumber,
                                "1"};

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `first`, then `second`.
inline Bytes Joined(const Bytes& first, const Bytes& second) {
  Bytes joined = first;
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

// The reply whole, in two pieces at every cut, and byte by byte (a short
// reply only: a long one would outlast the waits).
inline std::vector<Pieces> Deliveries(const Bytes& reply) {
  std::vector<Pieces> deliveries = {{reply}};
  for (size_t cut = 1; cut < reply.size(); ++cut) {
    const auto at = reply.begin() + static_cast<std::ptrdiff_t>(cut);
    deliveries.push_back({Bytes(reply.begin(), at), Bytes(at, reply.end())});
  }
  if (reply.size() > 40) return deliveries;
  Pieces bytes;
  for (const uint8_t b : reply) bytes.push_back({b});
  deliveries.push_back(bytes);
  return deliveries;
}

inline std::string Describe(const Case& c, const Pieces& pieces) {
  return std::string(c.name) + ", " + std::to_string(pieces.size()) + " pieces, the first of " +
         std::to_string(pieces.front().size()) + " bytes";
}

// A set or reboot is answered with its own bytes.
inline Bytes ReplyTo(const Case& c) { return c.reply.empty() ? c.command : c.reply; }

inline Bytes WithoutLineEnd(const Bytes& reply) { return Bytes(reply.begin(), reply.end() - 2); }

class ReplyExchange : public ::testing::TestWithParam<bool> {
 protected:
  bool OverTcp() const { return GetParam(); }

  // Piece n reaches the board's side before the n-th poll, or is what the
  // n-th receive brings. Over TCP each piece comes `gap` after its receive
  // began; on a serial line the pieces are `gap` worth of polls apart.
  int32_t Exchange(const Case& c, const Pieces& pieces, std::string& result,
                   milliseconds gap = milliseconds(0)) {
    NewBoard();
    return ExchangeAgain(c, pieces, result, gap);
  }
  // A board of its own, connected at time 0, with nothing scripted yet.
  void NewBoard() {
    clock_.now = {};
    transport_ = std::make_unique<ScriptedTransport>();
    transport_->readFailures = readFailures_;
    manager_ = std::make_unique<DeviceManager>(*transport_, clock_);
    serialBoard_.serialHandle = 10;
    if (OverTcp()) {
      Connection board(kTcpBoard);
      EXPECT_EQ(manager_->Connect(board), kNoError);
    }
  }
  // A further exchange with the same board, after what the ones before left.
  int32_t ExchangeAgain(const Case& c, const Pieces& pieces, std::string& result,
                        milliseconds gap = milliseconds(0)) {
    if (OverTcp()) {
      for (const Bytes& piece : pieces) transport_->receives.push_back({kNoError, piece, gap});
    } else {
      // The drain before the command is the next read; the polls follow.
      const int apart = std::max(1, static_cast<int>(gap / milliseconds(100)));
      for (size_t n = 0; n < pieces.size(); ++n) {
        transport_->arrivals[transport_->reads + static_cast<int>(n) * apart + 1] = pieces[n];
      }
    }
    Connection& link = OverTcp() ? manager_->FindConnection(kTcpBoard) : serialBoard_;
    return manager_->Transact(link, c.command.data(), static_cast<uint32_t>(c.command.size()),
                              result, c.mode);
  }
  // The case's answer, and its command sent once.
  void ExpectTheAnswerForOneCommand(const Case& c, const Pieces& pieces) {
    std::string result;
    EXPECT_EQ(Exchange(c, pieces, result), kNoError);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u);
  }
  size_t CommandsSent() const {
    return OverTcp() ? transport_->sent.size() : transport_->writes.size();
  }
  // Polls or receives: the reply is taken as soon as its last piece is in.
  size_t Waits() const {
    return static_cast<size_t>(OverTcp() ? transport_->Count("receive") : transport_->reads - 1);
  }

  // Serial reads that fail, by number (the drain is read 0).
  std::map<int, int32_t> readFailures_;

  static constexpr char kTcpBoard[] = "127.0.1.40";
  VirtualClock clock_;
  Connection serialBoard_{"COM3"};
  std::unique_ptr<ScriptedTransport> transport_;
  std::unique_ptr<DeviceManager> manager_;
};

inline std::string LinkName(const ::testing::TestParamInfo<bool>& tcp) {
  return tcp.param ? "tcp" : "serial";
}

}  // namespace pinwright::test
