// Replies that reach the computer in pieces, as from a board behind a slow
// link: on either link, every way of cutting a reply gives the answer of the
// whole reply, and the command goes out once. Data may hold 0D 0A, and a cut
// just after them must not pass for the reply's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::Framed;
using test::ScriptedTransport;
using test::VirtualClock;
using Pieces = std::vector<Bytes>;

struct Case {
  const char* name;
  Bytes command;
  Bytes reply;
  int32_t mode;
  std::string answer;
  int32_t code = kNoError;
};

const Case kCases[] = {
    {"firmware query",
     {0x04, 0x01, 0x0D, 0x0A, 0x00},
     {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "1.0.0.16"},
    {"ethernet query",
     {0x04, 0x03, 0x0D, 0x0A, 0x00},
     {0x04, 0x03, 0xC0, 0xA8, 0x01, 0xB1, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "192.168.1.177"},
    {"sensor read",
     {0x02, 0x02, 0x0E, 0x0D, 0x0A},
     {0x02, 0x02, 0x0E, 0x03, 0xFF, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "1023"},
    {"eeprom number",
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "-1"},
    {"wifi name",
     {0x04, 0x13, 0x0D, 0x0A, 0x00},
     {0x04, 0x13, 'h', 'o', 'm', 'e', ' ', 'n', 'e', 't', 0x00, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "home net"},
    {"set echo", {0x05, 0x06, 'n', 'e', 't', 0x0D, 0x0A}, {}, kTypeOfDataNumber, "0"},
    // Data holding 0D 0A.
    {"ethernet query of 13.10.1.2",
     {0x04, 0x03, 0x0D, 0x0A, 0x00},
     {0x04, 0x03, 0x0D, 0x0A, 0x01, 0x02, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "13.10.1.2"},
    {"sensor reading 0D0A",
     {0x02, 0x02, 0x0E, 0x0D, 0x0A},
     {0x02, 0x02, 0x0E, 0x0D, 0x0A, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "3338"},
    {"eeprom number 0D0A",
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x0A, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "3338"},
    // A count of 13 (00 0D) and text that starts with LF.
    {"eeprom text after a count ending 0D",
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x0D, 0x0A},
     Framed({0x02, 0x03, 0x00, 0x00, 0x00, 0x0D},
            {'\n', 'l', 'i', 'n', 'e', ' ', 't', 'w', 'o', '\r', '\n', 'o', 'k'}),
     kTypeOfDataText,
     "\nline two\r\nok"},
    {"wifiSSID set of a name holding CR LF",
     {0x05, 0x07, 0x00, 'a', 0x0D, 0x0A, 'b', 0x00, 0x0D, 0x0A},
     {},
     kTypeOfDataNumber,
     "0"},
};

// Replies shorter than their layout, from a board that sends no more: each
// is taken once the waits run out and decoded as a short reply always was.
const Case kShortReplies[] = {
    {"display write answered without its line",
     {0x03, 0x04, 0x01, 'H', 'i', 0x00, 0x0D, 0x0A},
     {0x03, 0x04, 0x0D, 0x0A},
     kTypeOfDataNumber,
     "",
     kInvalidResponse},
    {"eeprom read answered without its data",
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
     kTypeOfDataNumber,
     kCouldNotParse,
     kInvalidResponse},
};

// The reply whole, in two pieces at every cut, and byte by byte.
std::vector<Pieces> Deliveries(const Bytes& reply) {
  std::vector<Pieces> deliveries = {{reply}};
  for (size_t cut = 1; cut < reply.size(); ++cut) {
    const auto at = reply.begin() + static_cast<std::ptrdiff_t>(cut);
    deliveries.push_back({Bytes(reply.begin(), at), Bytes(at, reply.end())});
  }
  Pieces bytes;
  for (const uint8_t b : reply) bytes.push_back({b});
  deliveries.push_back(bytes);
  return deliveries;
}

class SplitReply : public ::testing::TestWithParam<bool> {
 protected:
  bool OverTcp() const { return GetParam(); }

  // Piece n reaches the board's side before the n-th poll, or is what the
  // n-th receive brings.
  int32_t Exchange(const Case& c, const Pieces& pieces, std::string& result) {
    transport_ = std::make_unique<ScriptedTransport>();
    manager_ = std::make_unique<DeviceManager>(*transport_, clock_);
    Connection board(OverTcp() ? "127.0.1.40" : "COM3");
    if (OverTcp()) {
      EXPECT_EQ(manager_->Connect(board), kNoError);
      for (const Bytes& piece : pieces) transport_->receives.push_back({kNoError, piece});
    } else {
      board.serialHandle = 10;
      for (size_t n = 0; n < pieces.size(); ++n) {
        transport_->arrivals[static_cast<int>(n) + 1] = pieces[n];
      }
    }
    Connection& link = OverTcp() ? manager_->FindConnection("127.0.1.40") : board;
    return manager_->Transact(link, c.command.data(), static_cast<uint32_t>(c.command.size()),
                              result, c.mode);
  }
  size_t CommandsSent() const {
    return OverTcp() ? transport_->sent.size() : transport_->writes.size();
  }
  // Polls or receives: the reply is taken as soon as its last piece is in.
  size_t Waits() const {
    return static_cast<size_t>(OverTcp() ? transport_->Count("receive") : transport_->reads - 1);
  }

  VirtualClock clock_;
  std::unique_ptr<ScriptedTransport> transport_;
  std::unique_ptr<DeviceManager> manager_;
};

TEST_P(SplitReply, EveryCutGivesTheWholeReplysAnswer) {
  for (const Case& c : kCases) {
    // A set is answered with its own bytes.
    const Bytes reply = c.reply.empty() ? c.command : c.reply;
    for (const Pieces& pieces : Deliveries(reply)) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(pieces.size()) +
                   " pieces, the first of " + std::to_string(pieces.front().size()) + " bytes");
      std::string result;
      EXPECT_EQ(Exchange(c, pieces, result), kNoError);
      EXPECT_EQ(result, c.answer);
      EXPECT_EQ(CommandsSent(), 1u);
      EXPECT_EQ(Waits(), pieces.size());
    }
  }
}

TEST_P(SplitReply, AShortReplyIsTakenWhenTheWaitsRunOut) {
  for (const Case& c : kShortReplies) {
    SCOPED_TRACE(c.name);
    std::string result;
    EXPECT_EQ(Exchange(c, {c.reply}, result), c.code);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u) << "a begun reply is never asked for again";
    // Every poll of the schedule, or one more receive that brings nothing.
    EXPECT_EQ(Waits(), OverTcp() ? 2u : 73u);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SplitReply, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& tcp) {
                           return tcp.param ? "tcp" : "serial";
                         });

}  // namespace
}  // namespace pinwright
