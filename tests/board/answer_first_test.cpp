// The answer first: what stands in front of an answer is set aside only as
// far as its own bytes prove it to be something else. A count no reply can
// hold, a reply cut short by a reset, a text without its end, a line that
// merely begins with 'E' never cost the answer, its one send, or its time.
#include <algorithm>
#include <string>
#include <vector>

#include "reply_exchange_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::Case;
using test::Framed;
using test::Joined;
using test::Pieces;
using test::ReplyTo;
using test::Text;

const Case& kQuery = test::kFirmwareQuery;
const Case& kSet = test::kLcdEnabledSet;
const Case& kWrite = test::kOutputWrite;
const Case& kInputRead = test::kInputRead;
const Case kCommands[] = {kQuery, kSet, kWrite};

Bytes CutEepromReply() {
  Bytes late = {0x02, 0x03, 0x00, 0x00, 0x00, 0xC8};
  for (uint8_t i = 0; i < 20; ++i) late.push_back(static_cast<uint8_t>('a' + i));
  return late;
}

struct Front {
  const char* name;
  Bytes bytes;
  // A reply cut short with a CR LF inside its layout: over TCP, where no
  // line end must follow a reply, an answer whose first piece fills that
  // layout cannot be told from the rest of it.
  bool cutShort = false;
  // Its bytes prove what it is at once; else the answer behind it may wait
  // for the next poll or quiet to show that nothing more belongs to it.
  bool proven = true;
};

// Each stands in front of a whole answer, which must come out of it.
const Front kFronts[] = {
    {"an EEPROM header with a count no read can have", {0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF}},
    {"a late EEPROM reply cut short by a reset", CutEepromReply(), false, false},
    {"a late wifi name without its 00", Joined({0x04, 0x13}, Text("home\r\n"))},
    {"a late SSID echo without its 00", Joined({0x05, 0x07, 0x00}, Text("home\r\n"))},
    {"a boot banner", Text("\r\nPinwright 1.2\r\nEthernet: 192.168.1.7\r\n")},
    {"ERR after another line", Text("READY\r\nERR\r\n")},
    {"a bare LF is no line end", Text("boot\nEthernet up\r\n")},
    {"a late reboot echo", {0x06, 0x0D, 0x0A}},
    {"a late IP echo holding 0D 0A and the error reply",
     {0x05, 0x04, 0x0D, 0x0A, 0x45, 0x00, 0x0D, 0x0A}},
    {"a late SSID echo holding 0D 0A and a firmware header",
     {0x05, 0x07, 0x00, 'x', 0x0D, 0x0A, 0x04, 0x01, 0x00, 0x0D, 0x0A},
     true,
     false},
    {"a late IP echo holding opcodes", {0x05, 0x04, 0xC0, 0xA8, 0x01, 0x04, 0x0D, 0x0A}},
    {"an opcode with no family code", {0x02, 0x00}},
    {"a firmware reply cut short by a reset", {0x04, 0x01, 0xFC, 0x0D, 0x0A}, true, false},
    // Only at a reply start is 'E', one byte and CR LF the error reply.
    {"an error-like line inside noise", {'#', 'E', '1', 0x0D, 0x0A}},
};

// The front and the answer in one write; the answer 200 ms after the front;
// both in two pieces.
std::vector<std::pair<Pieces, milliseconds>> Timings(const Bytes& front, const Bytes& answer) {
  const auto half = [](const Bytes& bytes) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
    return std::make_pair(Bytes(bytes.begin(), at), Bytes(at, bytes.end()));
  };
  const auto [front1, front2] = half(front);
  const auto [answer1, answer2] = half(answer);
  return {{{Joined(front, answer)}, milliseconds(0)},
          {{front, answer}, milliseconds(200)},
          {{front1, front2, answer1, answer2}, milliseconds(0)}};
}

class AnswerFirst : public test::ReplyExchange {
 protected:
  // The answer, for one send, within one poll or one quiet of its last piece.
  void ExpectTheAnswer(const Case& c, const Pieces& pieces, milliseconds gap, bool proven = false) {
    std::string result;
    EXPECT_EQ(Exchange(c, pieces, result, gap), kNoError);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u);
    const size_t apart = std::max<size_t>(1, static_cast<size_t>(gap / milliseconds(100)));
    const size_t lastPiece = OverTcp() ? pieces.size() : (pieces.size() - 1) * apart + 1;
    // Over TCP a layout may be in before its last piece.
    EXPECT_LE(Waits(), lastPiece + (proven ? 0 : 1));
  }
};

TEST_P(AnswerFirst, WhatStandsInFrontNeverCostsTheAnswer) {
  for (const Case& c : kCommands) {
    for (const Front& front : kFronts) {
      for (const auto& [pieces, gap] : Timings(front.bytes, ReplyTo(c))) {
        if (OverTcp() && front.cutShort && pieces.size() > 2) continue;
        SCOPED_TRACE(std::string(c.name) + " after " + front.name + ", " +
                     std::to_string(pieces.size()) + " pieces " + std::to_string(gap.count()) +
                     " ms apart");
        ExpectTheAnswer(c, pieces, gap, front.proven);
      }
    }
  }
}

// Faults that cut pieces at just the wrong place.
TEST_P(AnswerFirst, PiecesCutWhereALineEndOrAReplyStartCouldBeMisread) {
  const struct {
    const char* name;
    Pieces front;
  } rows[] = {
      // The 'E' after an R is no reply start.
      {"R, then EADY", {{'R'}, Text("EADY\r\n")}},
      {"#, then E1 and a line end", {{'#'}, Text("E1\r\n")}},
      // The CR skipped before a reply set aside does not make the LF after
      // it a line end, so 'E' 'x' is no error reply.
      {"a CR, a late reply, then LF E x", {{0x0D}, {0x02, 0x01, 0x0D, 0x01}, {0x0A, 0x45, 0x78}}},
      {"a late reply one byte from its end at the buffer's end",
       {Joined(Bytes(2045, 0x55), {0x02, 0x01, 0x0D}), {0x01, 0x0D, 0x0A}}},
      {"a late reply whose CR comes apart from its LF",
       {{0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x0A, 0x01, 0x0D}, {0x0A}}},
      {"a late EEPROM reply that fills the buffer but for a byte",
       {Framed({0x02, 0x03, 0x00, 0x00, 0x07, 0xF7}, Bytes(2039, 0x0D))}},
  };
  for (const Case& c : kCommands) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(c.name) + ": " + row.name);
      Pieces pieces = row.front;
      // The line end that lets an 'E' in front begin a reply, then the answer.
      pieces.push_back(Joined({0x0D, 0x0A}, ReplyTo(c)));
      ExpectTheAnswer(c, pieces, milliseconds(0));
    }
  }
}

// What a board adds to a reply before its line end is never read.
TEST_P(AnswerFirst, AReplyLongerThanItsLayoutIsDecoded) {
  const struct {
    const Case& c;
    Bytes reply;
  } rows[] = {
      {kQuery, {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x0A}},
      {kQuery, Joined({0x04, 0x01, 0x01, 0x00, 0x00, 0x10}, Text(" OK\r\n"))},
      {kInputRead, {0x02, 0x01, 0x0D, 0x01, 0x00, 0x0D, 0x0A}},
      {kSet, {0x05, 0x0B, 0x01, 0x00, 0x0D, 0x0A}},
      {kSet, Joined({0x05, 0x0B, 0x01}, Text(" OK\r\n"))},
      {kWrite, Joined({0x03, 0x01}, Text(" OK\r\n"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.c.name);
    std::string result;
    EXPECT_EQ(Exchange(row.c, {row.reply}, result), kNoError);
    EXPECT_EQ(result, row.c.answer);
    EXPECT_EQ(CommandsSent(), 1u);
    EXPECT_EQ(Waits(), 1u);
  }
}

// A serial board that resets after the command prints its banner, and
// answers only the one resend; over TCP the board says nothing more until
// asked again.
TEST_P(AnswerFirst, ABoardThatResetAnswersTheResend) {
  const Bytes banner = Text("\r\nPinwright 1.2\r\nEthernet: 192.168.1.7\r\n");
  for (const Case& c : kCommands) {
    SCOPED_TRACE(c.name);
    std::string result;
    EXPECT_EQ(Exchange(c, {banner, ReplyTo(c)}, result, milliseconds(2500)), kNoError);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 2u);
  }
}

// The error reply is whole once its bytes are in, however they come.
TEST_P(AnswerFirst, TheErrorReplyIsGatheredInPieces) {
  const std::vector<Pieces> deliveries = {
      {{0x45}, {0x00, 0x0D, 0x0A}}, {{0x45, 0x00, 0x0D}, {0x0A}}, {Text("READY\r\n"), {0x45}}};
  for (const Pieces& front : deliveries) {
    Pieces pieces = front;
    if (pieces.size() == 2 && pieces.back() == Bytes{0x45}) pieces.push_back({0x00, 0x0D, 0x0A});
    // Over TCP the board is asked once more, and answers alike.
    if (OverTcp()) pieces.push_back({0x45, 0x00});
    std::string result;
    EXPECT_EQ(Exchange(kQuery, pieces, result, milliseconds(200)), kInvalidResponse);
    EXPECT_EQ(result, "");
    EXPECT_EQ(CommandsSent(), OverTcp() ? 2u : 1u);
    EXPECT_LT(clock_.now, milliseconds(1500)) << "taken once whole";
  }
}

// What the bytes already tell is not waited for: a reply of no fixed length
// whose CR LF ends what came, an EEPROM header whose count the link cannot
// carry.
TEST_P(AnswerFirst, WhatTheBytesTellIsNotWaitedFor) {
  const Case iic = {"i2c read", {0x02, 0x04, 0x48, 0x01, 0x0D, 0x0A}, {}, kTypeOfDataNumber, ""};
  std::string result;
  EXPECT_EQ(Exchange(iic, {{0x02, 0x04, 0x11, 0x22, 0x0D, 0x0A}}, result), kNotImplemented);
  EXPECT_EQ(Waits(), 1u);

  // One byte more than the longest read the link carries.
  const uint8_t low = OverTcp() ? 0xFB : 0xF9;
  const Case eeprom = {
      "eeprom read", {0x02, 0x03, 0x00, 0x00, 0x07, low, 0x0D, 0x0A}, {}, kTypeOfDataText, ""};
  EXPECT_EQ(Exchange(eeprom, {{0x02, 0x03, 0x00, 0x00, 0x07, low, 'x', 'y'}}, result),
            OverTcp() ? kInvalidResponse : kReadFailed);
  EXPECT_EQ(Waits(), 1u);
  EXPECT_EQ(CommandsSent(), 1u);
}

TEST_P(AnswerFirst, AReadThatFailsInsideAnAnswerIsNoAnswer) {
  if (OverTcp()) GTEST_SKIP() << "a failed receive is the exchange tests' business";
  readFailures_[2] = kReadFailed;
  std::string result;
  EXPECT_EQ(Exchange(kQuery, {{0x04, 0x01, 0x01}, {0x00, 0x00, 0x10, 0x0D, 0x0A}}, result),
            kReadFailed);
  EXPECT_EQ(result, "");
  EXPECT_EQ(CommandsSent(), 1u);
}

// The receive bound holds for a whole gathering, whatever comes in it: noise
// 4.8 s in leaves the rest of the 5 s, not 5 s more.
TEST_P(AnswerFirst, OverTcpOneBoundHoldsForAllReceivesOfAGathering) {
  if (!OverTcp()) GTEST_SKIP() << "a serial line polls";
  std::string result;
  EXPECT_EQ(Exchange(kQuery, {{0xFE}}, result, milliseconds(4800)), kInvalidResponse);
  EXPECT_EQ(CommandsSent(), 2u);
  EXPECT_LT(clock_.now, milliseconds(11000));
}

INSTANTIATE_TEST_SUITE_P(Links, AnswerFirst, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
