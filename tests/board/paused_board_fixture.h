// A scripted board that sends its pieces after pauses, and the outcome one
// exchange with it must have: the value or the failure, how often the command
// went out, and how soon after the last byte the exchange judged.
#pragma once

#include <string>
#include <vector>

#include "board/protocol/frame.h"
#include "reply_exchange_fixture.h"

namespace pinwright::test {

using std::chrono::milliseconds;
inline const Case kEepromNumber = {
    "eeprom read of 4 bytes at 0",
    {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
    {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x0D, 0x0A},
    kTypeOfDataNumber,
    "7"};
inline const Case kEepromText3 = {"eeprom read of 3 bytes at 0",
                                  {0x02, 0x03, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A},
                                  {},
                                  kTypeOfDataText,
                                  ""};
inline const Case kIicRead = {
    "i2c read", {0x02, 0x04, 0x48, 0x01, 0x0D, 0x0A}, {}, kTypeOfDataNumber, ""};

inline Bytes Run(size_t count, uint8_t byte) { return Bytes(count, byte); }

// Bytes the board sends after `pause` of silence: on a serial line a poll
// brings nothing for every whole 100 ms of it first (a shorter pause falls
// between two polls that both bring bytes); over TCP they come that long
// after their receive's own 100 ms wait.
struct Piece {
  milliseconds pause;
  Bytes bytes;
};
using Script = std::vector<Piece>;

enum class Links { kBoth, kSerial, kTcp };

struct Outcome {
  int32_t code;
  std::string result;
  size_t sends = 1;
  // Judged within one poll or one quiet time of the last byte.
  bool prompt = true;
  // The call is over by then, counted from the command (0: no bound given).
  milliseconds by{0};
};

inline Outcome Answer(const Case& c) { return {kNoError, c.answer}; }

class PausedBoard : public ReplyExchange {
 protected:
  bool Runs(Links links) const {
    return links == Links::kBoth || (links == Links::kTcp) == OverTcp();
  }

  void ExpectOutcome(const Case& c, const Script& script, const Outcome& expected) {
    NewBoard();
    if (OverTcp()) {
      for (const Piece& piece : script) {
        transport_->receives.push_back({kNoError, piece.bytes, piece.pause});
      }
    } else {
      // The drain before the command is read 0; poll n is read n.
      int poll = 0;
      for (const Piece& piece : script) {
        poll += 1 + static_cast<int>(piece.pause / milliseconds(100));
        transport_->arrivals[poll] = piece.bytes;
      }
    }
    const milliseconds start = clock_.now;
    Connection& link = OverTcp() ? manager_->FindConnection(kTcpBoard) : serialBoard_;
    std::string result;
    const int32_t code = manager_->Transact(
        link, c.command.data(), static_cast<uint32_t>(c.command.size()), result, c.mode);
    EXPECT_EQ(code, expected.code);
    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(CommandsSent(), expected.sends);
    if (expected.prompt && !transport_->broughtBytesAt.empty()) {
      EXPECT_LE(clock_.now - transport_->broughtBytesAt.back(), milliseconds(100))
          << "judged " << (clock_.now - transport_->broughtBytesAt.back()).count()
          << " ms after the last byte";
    }
    if (expected.by > milliseconds(0)) {
      EXPECT_LE(clock_.now - start, expected.by)
          << "over after " << (clock_.now - start).count() << " ms";
    }
  }
};

struct Row {
  const char* name;
  Links links;
  const Case& c;
  Script script;
  Outcome expected;
};

}  // namespace pinwright::test
