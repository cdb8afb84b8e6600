// Replies in the forms real boards and links give them: in pieces, after line
// noise or a late reply to something else, over TCP without their line end,
// short. On either link every way of cutting a reply gives the answer of the
// whole reply, and the command goes out once. Data may hold 0D 0A, and a cut
// just after them must not pass for the reply's end.
#include <memory>

#include "reply_exchange_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::Case;
using test::Deliveries;
using test::Describe;
using test::Framed;
using test::Pieces;
using test::ReplyTo;
using test::WithoutLineEnd;

const Case kCases[] = {
    test::kFirmwareQuery,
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
    test::kOutputWrite,
    {"output write acknowledged with its pin",
     {0x03, 0x01, 0x0D, 0x01, 0x0D, 0x0A},
     {0x03, 0x01, 0x0D, 0x0D, 0x0A},
     kTypeOfDataNumber,
     ""},
    {"display write acknowledged",
     {0x03, 0x04, 0x01, 'H', 'i', 0x00, 0x0D, 0x0A},
     {0x03, 0x04, 0x01, 0x0D, 0x0A},
     kTypeOfDataNumber,
     ""},
    {"reboot", {0x06, 0x0D, 0x0A}, {}, kTypeOfDataNumber, "0"},
};

// An EEPROM block of `count` bytes read as text whose data hold 0D 0A, one
// pair right at the start: a cut just after them looks like a whole reply.
Case LongEepromRead(uint16_t count) {
  std::string text(count, 'x');
  for (size_t at = 0; at + 1 < text.size(); at += 97) text.replace(at, 2, "\r\n");
  const auto high = static_cast<uint8_t>(count >> 8);
  const auto low = static_cast<uint8_t>(count & 0xFF);
  return {"long eeprom read",
          {0x02, 0x03, 0x00, 0x00, high, low, 0x0D, 0x0A},
          Framed({0x02, 0x03, 0x00, 0x00, high, low}, Bytes(text.begin(), text.end())),
          kTypeOfDataText,
          text};
}

// Replies shorter than their layout, from a board that sends no more: each
// is refused once it has ended, and nothing is decoded from it.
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
    {"firmware one byte short: its line end is no data",
     {0x04, 0x01, 0x0D, 0x0A, 0x00},
     {0x04, 0x01, 0x01, 0x02, 0x03, 0x0D, 0x0A},
     kTypeOfDataNumber,
     kCouldNotParse,
     kInvalidResponse},
    {"firmware two bytes short",
     {0x04, 0x01, 0x0D, 0x0A, 0x00},
     {0x04, 0x01, 0x01, 0x02, 0x0D, 0x0A},
     kTypeOfDataNumber,
     kCouldNotParse,
     kInvalidResponse,
     false},
    {"set echo cut short",
     {0x05, 0x06, 'n', 'e', 't', 0x0D, 0x0A},
     {0x05, 0x06, 'n', 0x0D, 0x0A},
     kTypeOfDataNumber,
     "Invalid response from Adruino",
     kInvalidResponse},
};

// What may stand in front of a reply to `command`: line noise, and a late
// reply to another command whose data hold this command's two bytes, set
// aside by its own layout (an analog reading, or a network address).
std::vector<Bytes> ThingsInFront(const Bytes& command) {
  const Bytes late = command[0] == 0x02
                         ? Bytes{0x04, 0x03, command[0], command[1], 0x01, 0x02, 0x0D, 0x0A}
                         : Bytes{0x02, 0x02, 0x0E, command[0], command[1], 0x0D, 0x0A};
  return {{0xFF}, {0xFE, 0x13}, {0x00}, late};
}

bool DataEndInLineEnd(const Bytes& reply) {
  return reply.size() >= 6 && reply[reply.size() - 4] == 0x0D && reply[reply.size() - 3] == 0x0A;
}

class SplitReply : public test::ReplyExchange {};

TEST_P(SplitReply, EveryCutGivesTheWholeReplysAnswer) {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back(LongEepromRead(800));
  cases.push_back(LongEepromRead(2000));
  for (const Case& c : cases) {
    for (const Pieces& pieces : Deliveries(ReplyTo(c))) {
      SCOPED_TRACE(Describe(c, pieces));
      ExpectTheAnswerForOneCommand(c, pieces);
      // On a serial line the reply is taken at the poll its last piece comes
      // in; over TCP as soon as the bytes its layout fixes are in, which may
      // be before its CR LF.
      if (OverTcp()) {
        EXPECT_LE(Waits(), pieces.size());
      } else {
        EXPECT_EQ(Waits(), pieces.size());
      }
      if (pieces.size() == 1) {
        EXPECT_EQ(Waits(), 1u) << "a whole reply at the first wait";
      }
    }
  }
}

// A pause at any byte, long enough for the exchange to see that the bytes
// stopped: the first piece is never taken for a reply of its own. (Over TCP
// a wifi name whose 00 has not come ends with the quiet after it.)
TEST_P(SplitReply, APauseAtAnyByteTakesNoPrefix) {
  for (const Case& c : kCases) {
    if (OverTcp() && c.command[1] == 0x13) continue;
    for (const Pieces& pieces : Deliveries(ReplyTo(c))) {
      if (pieces.size() != 2) continue;
      SCOPED_TRACE(Describe(c, pieces) + ", 300 ms apart");
      std::string result;
      EXPECT_EQ(Exchange(c, pieces, result, milliseconds(300)), kNoError);
      EXPECT_EQ(result, c.answer);
      EXPECT_EQ(CommandsSent(), 1u);
    }
  }
}

TEST_P(SplitReply, OverTcpTheLineEndMayBeMissing) {
  if (!OverTcp()) GTEST_SKIP() << "a serial board always ends its replies with CR LF";
  for (const Case& c : kCases) {
    // Without its line end such a reply cannot be told from one two bytes
    // short: it is refused. The reboot's echo is its own line end.
    if (DataEndInLineEnd(ReplyTo(c)) || c.command[0] == 0x06) continue;
    for (const Pieces& pieces : Deliveries(WithoutLineEnd(ReplyTo(c)))) {
      SCOPED_TRACE(Describe(c, pieces));
      ExpectTheAnswerForOneCommand(c, pieces);
      // At most one quiet wait for a reply whose length no layout fixes.
      EXPECT_LE(Waits(), pieces.size() + 1);
      EXPECT_LT(clock_.now, milliseconds(5000)) << "never waits out a receive bound";
    }
  }
}

TEST_P(SplitReply, NoiseOrALateReplyInFrontHidesNothing) {
  for (const Case& c : kCases) {
    for (const Bytes& front : ThingsInFront(c.command)) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(front.size()) + " bytes");
      const Bytes reply = ReplyTo(c);
      // With the reply, or at the wait before it.
      for (const Pieces& pieces : {Pieces{test::Joined(front, reply)}, Pieces{front, reply}}) {
        ExpectTheAnswerForOneCommand(c, pieces);
        EXPECT_EQ(Waits(), pieces.size()) << "as promptly as without it";
      }
    }
  }
}

TEST_P(SplitReply, AShortReplyIsRefused) {
  for (const Case& c : kShortReplies) {
    if (OverTcp() && !c.shortOverTcp) continue;
    SCOPED_TRACE(c.name);
    std::string result;
    EXPECT_EQ(Exchange(c, {c.reply}, result), c.code);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u) << "a begun reply is never asked for again";
    if (OverTcp()) {
      // Refused as soon as its bytes show it short; one with fewer bytes
      // than its layout may still be coming until the receive bound passes.
      auto buffer = std::make_unique<ReplyBuffer>();
      std::copy(c.reply.begin(), c.reply.end(), buffer->begin());
      const uint32_t layout =
          ExpectedReplyLength(c.command.data(), static_cast<uint32_t>(c.command.size()),
                              Reply{*buffer, static_cast<uint32_t>(c.reply.size())}) -
          2;
      EXPECT_LT(clock_.now, milliseconds(c.reply.size() >= layout ? 500 : 5500));
    } else {
      EXPECT_EQ(Waits(), 73u) << "its CR LF may be data: the waits run out";
    }
  }
}

// A board that sends lines of its own every second and never answers.
TEST_P(SplitReply, AChatteringBoardHoldsTheCallNoLongerThanASilentOne) {
  const Case& firmware = kCases[0];
  Pieces heartbeats(40, {'H', 'B', 0x0D, 0x0A});
  std::string result;
  const int32_t code = Exchange(firmware, heartbeats, result, milliseconds(1000));
  EXPECT_EQ(code, OverTcp() ? kInvalidResponse : kNoCompleteReply);
  EXPECT_EQ(CommandsSent(), 2u) << "the one resend";
  EXPECT_LE(clock_.now, milliseconds(16000));
}

INSTANTIATE_TEST_SUITE_P(Links, SplitReply, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
