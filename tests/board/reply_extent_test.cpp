// Where a reply ends is told by its own bytes and its layout: a board's
// status line in front of the answer, a late reply to another command, data
// that end in 0D 0A, bytes after a whole reply, a reply that never ends, and
// the longest EEPROM read each link can carry.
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
using test::WithoutLineEnd;

const Case& kFirmware = test::kFirmwareQuery;
const Case& kOutputWrite = test::kOutputWrite;
const Case& kLcdEnabledSet = test::kLcdEnabledSet;

const Case kEthernet = {"ethernet query",
                        {0x04, 0x03, 0x0D, 0x0A, 0x00},
                        {0x04, 0x03, 0xC0, 0xA8, 0x01, 0xB1, 0x0D, 0x0A},
                        kTypeOfDataNumber,
                        "192.168.1.177"};
const Case kWifiName = {"wifi name", {0x04, 0x13, 0x0D, 0x0A, 0x00}, {}, kTypeOfDataNumber, ""};
const Case kIicRead = {"i2c read", {0x02, 0x04, 0x48, 0x01, 0x0D, 0x0A}, {}, kTypeOfDataNumber, ""};

const Bytes kReady = {'R', 'E', 'A', 'D', 'Y', 0x0D, 0x0A};

class ReplyExtent : public test::ReplyExchange {
 protected:
  // The case's answer for its one command, taken at the wait its last piece
  // came in.
  void ExpectPromptAnswer(const Case& c, const Pieces& pieces, milliseconds gap) {
    std::string result;
    EXPECT_EQ(Exchange(c, pieces, result, gap), kNoError);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u);
    // Serial pieces come a poll apart, or as many as the gap takes.
    const size_t apart = std::max<size_t>(1, static_cast<size_t>(gap / milliseconds(100)));
    EXPECT_EQ(Waits(), OverTcp() ? pieces.size() : (pieces.size() - 1) * apart + 1);
  }
};

// "READY" holds an 'E' that is no error reply: it does not begin a reply.
TEST_P(ReplyExtent, AStatusLineInFrontIsSkipped) {
  for (const Case& c : {kFirmware, kOutputWrite, kLcdEnabledSet}) {
    SCOPED_TRACE(c.name);
    ExpectPromptAnswer(c, {Joined(kReady, ReplyTo(c))}, milliseconds(0));
    ExpectPromptAnswer(c, {kReady, ReplyTo(c)}, milliseconds(250));
  }
}

TEST_P(ReplyExtent, TheErrorReplyCountsWhereAReplyCanBegin) {
  const Bytes error = {0x45, 0x00, 0x0D, 0x0A};
  std::vector<Pieces> deliveries = {{error}, {Joined(kReady, error)}, {kReady, error}};
  if (OverTcp()) {
    deliveries.push_back({{0x45, 0x00}});
    // A board that reported an error is asked once more over TCP, and
    // answers alike.
    for (Pieces& pieces : deliveries) pieces.push_back(pieces.back());
  }
  for (const Pieces& pieces : deliveries) {
    SCOPED_TRACE(test::Describe(kFirmware, pieces));
    std::string result;
    EXPECT_EQ(Exchange(kFirmware, pieces, result), kInvalidResponse);
    EXPECT_EQ(result, "");
    EXPECT_EQ(CommandsSent(), OverTcp() ? 2u : 1u);
    EXPECT_LT(clock_.now, milliseconds(1000)) << "taken as soon as it is in";
  }
}

struct LateReply {
  const char* name;
  const Case& answer;
  Pieces pieces;
  bool tcpOnly;
};

// A late reply is set aside by its own layout, whatever its data hold: this
// command's two bytes, 0D 0A, or nothing after them yet.
const LateReply kLateReplies[] = {
    {"eeprom read whose data hold 0D 0A and the firmware header",
     kFirmware,
     {{0x02, 0x03, 0x00, 0x00, 0x00, 0x08, 0x0D, 0x0A, 0x04, 0x01, 0x05, 0x06, 0x07, 0x08, 0x0D,
       0x0A},
      ReplyTo(kFirmware)},
     false},
    {"the same without line ends",
     kFirmware,
     {{0x02, 0x03, 0x00, 0x00, 0x00, 0x08, 0x0D, 0x0A, 0x04, 0x01, 0x05, 0x06, 0x07, 0x08},
      WithoutLineEnd(ReplyTo(kFirmware))},
     true},
    {"input read without its line end",
     kFirmware,
     {{0x02, 0x01, 0x0D, 0x01}, WithoutLineEnd(ReplyTo(kFirmware))},
     true},
    {"input read cut after its first two bytes, its data the ethernet header",
     kEthernet,
     {{0x02, 0x01}, Joined({0x04, 0x03, 0x0D, 0x0A}, ReplyTo(kEthernet))},
     false},
};

TEST_P(ReplyExtent, ALateReplyIsSetAsideByItsLayout) {
  for (const LateReply& late : kLateReplies) {
    if (late.tcpOnly && !OverTcp()) continue;
    SCOPED_TRACE(late.name);
    ExpectPromptAnswer(late.answer, late.pieces, milliseconds(200));
  }
}

// Over TCP nothing after such data tells whether they are the line end of a
// reply two bytes short: the quiet after them does, and they are decoded.
TEST_P(ReplyExtent, OverTcpDataThatEndIn0D0AAreData) {
  if (!OverTcp()) GTEST_SKIP() << "a serial reply always ends in CR LF after its data";
  const Case cases[] = {
      {"pin 13 in Ethernet-shield mode",
       {0x04, 0x0A, 0x0D, 0x0D, 0x0A, 0x00},
       {0x04, 0x0A, 0x0D, 0x0A},
       kTypeOfDataNumber,
       "ethernetShield"},
      {"ethernetIP set to 192.168.13.10",
       {0x05, 0x04, 0xC0, 0xA8, 0x0D, 0x0A, 0x0D, 0x0A},
       {0x05, 0x04, 0xC0, 0xA8, 0x0D, 0x0A},
       kTypeOfDataNumber,
       "0"},
      {"stored number 0x0D0A",
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x0A},
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x0D, 0x0A},
       kTypeOfDataNumber,
       "3338"},
      {"stored text ending in a line end",
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 0x0D, 0x0A},
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 'o', 'k', 0x0D, 0x0A},
       kTypeOfDataText,
       "ok\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string result;
    EXPECT_EQ(Exchange(c, {c.reply}, result), kNoError);
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(CommandsSent(), 1u);
    EXPECT_EQ(Waits(), 2u) << "one quiet wait";
  }
  // A CR whose LF follows in the next piece is a short reply's line end.
  std::string result;
  EXPECT_EQ(Exchange(kFirmware, {{0x04, 0x01, 0x01, 0x02, 0x03, 0x0D}, {0x0A}}, result),
            kInvalidResponse);
  EXPECT_EQ(result, kCouldNotParse);
  EXPECT_EQ(CommandsSent(), 1u);
}

TEST_P(ReplyExtent, BytesAfterAWholeReplyAreLeftOver) {
  std::string result;
  EXPECT_EQ(Exchange(kFirmware, {Joined(ReplyTo(kFirmware), {0x99, 0x98, 0x97})}, result),
            kNoError);
  EXPECT_EQ(result, "1.0.0.16");
  EXPECT_EQ(Waits(), 1u);
  std::string again;
  EXPECT_EQ(ExchangeAgain(kEthernet, {ReplyTo(kEthernet)}, again), kNoError);
  EXPECT_EQ(again, "192.168.1.177");
  EXPECT_EQ(CommandsSent(), 2u) << "one command each";
}

// Over TCP, a reply that no layout fixes ends at the quiet after its last
// byte; on both links one that never ends is refused once the waits run out.
TEST_P(ReplyExtent, AReplyWithNoFixedLengthEndsAtTheQuietOrNotAtAll) {
  const Case iic = kIicRead;
  Case wifi = kWifiName;
  wifi.answer = "home";
  if (OverTcp()) {
    std::string result;
    EXPECT_EQ(Exchange(iic, {{0x02, 0x04, 0x11, 0x22}}, result), kNotImplemented);
    EXPECT_LE(clock_.now, milliseconds(300));
    EXPECT_EQ(Exchange(wifi, {{0x04, 0x13, 'h', 'o', 'm', 'e'}}, result), kNoError);
    EXPECT_EQ(result, "home");
    EXPECT_LE(clock_.now, milliseconds(300));
  }
  // A byte at every wait, never a 00 or CR LF.
  for (const Case& c : {iic, wifi}) {
    SCOPED_TRACE(c.name);
    Pieces trickle = {{c.command[0], c.command[1], 'h', 'o'}};
    trickle.resize(200, {'x'});
    std::string result;
    const int32_t code = Exchange(c, trickle, result);
    EXPECT_EQ(code, OverTcp() ? kInvalidResponse : kReadFailed);
    EXPECT_EQ(result, OverTcp() ? kCouldNotParse : "");
    EXPECT_EQ(CommandsSent(), 1u);
    // One receive bound, or the serial waits.
    EXPECT_LT(clock_.now, OverTcp() ? milliseconds(5500) : milliseconds(7500));
  }
}

// An EEPROM read as long as the link can carry: on a serial line the reply
// and its CR LF fill the buffer; over TCP its data do.
TEST_P(ReplyExtent, TheLongestEepromReadIsWholeAtEveryCut) {
  const uint16_t longest = OverTcp() ? 2042 : 2040;
  for (const uint16_t count : {longest, static_cast<uint16_t>(longest + 1)}) {
    std::string text(count, 'x');
    text.replace(text.size() - 2, 2, "\r\n");
    const auto high = static_cast<uint8_t>(count >> 8);
    const auto low = static_cast<uint8_t>(count & 0xFF);
    const Case c{"long eeprom read",
                 {0x02, 0x03, 0x00, 0x00, high, low, 0x0D, 0x0A},
                 {},
                 kTypeOfDataText,
                 text};
    const Bytes reply =
        Framed({0x02, 0x03, 0x00, 0x00, high, low}, Bytes(text.begin(), text.end()));
    for (size_t cut = reply.size() - 12; cut <= reply.size(); ++cut) {
      SCOPED_TRACE(std::to_string(count) + " bytes cut at " + std::to_string(cut));
      const auto at = reply.begin() + static_cast<std::ptrdiff_t>(cut);
      Pieces pieces = {Bytes(reply.begin(), at)};
      if (cut < reply.size()) pieces.push_back(Bytes(at, reply.end()));
      std::string result;
      const int32_t code = Exchange(c, pieces, result);
      if (count == longest) {
        EXPECT_EQ(code, kNoError);
        EXPECT_EQ(result, text);
      } else {
        // One byte more does not fit: refused, never cut short.
        EXPECT_EQ(code, OverTcp() ? kInvalidResponse : kReadFailed);
      }
      EXPECT_EQ(CommandsSent(), 1u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ReplyExtent, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
