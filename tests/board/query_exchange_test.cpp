// Queries through the real exchange: the display and stepper checks, and
// replies that a stale buffer must not change.
#include <gtest/gtest.h>

#include "board/device_manager.h"
#include "board/protocol/query.h"
#include "board/protocol/query_reply.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

class QueryExchange : public ::testing::Test {
 protected:
  QueryExchange() {
    Connection board("COM3");
    // Connect returns 0 when it succeeds.
    EXPECT_EQ(manager_.Connect(board), 0);
    Connection tcp("127.0.5.1");
    EXPECT_EQ(manager_.Connect(tcp), 0);
    // Clearing only after both connects keeps any bytes sent while connecting out of the tests'
    // counts.
    transport_.writes.clear();
    transport_.sent.clear();
  }
  // The serial board answers each write with `reply`.
  void AnswerWith(const Bytes& reply) {
    // The reply is captured by value, so the callback keeps its own copy. It feeds that copy back
    // as arrived data after every write.
    transport_.onWrite = [this, reply](const Bytes&) { transport_.Arrive(reply); };
  }
  Connection& Serial() { return manager_.FindConnection("COM3"); }
  Connection& Tcp() { return manager_.FindConnection("127.0.5.1"); }

  VirtualClock clock_;
  ScriptedTransport transport_;
  DeviceManager manager_{transport_, clock_};
  // code_ starts at 99 and message_ at "stale", values no call is expected to leave. A call that
  // forgets to set one of them then fails its check.
  int32_t code_ = 99;
  std::string message_ = "stale";
};

// Flag 01 reads as on and flag 00 as off. Flag 02 is false, with kInvalidResponse and
// kCouldNotParse. The 45 00 error reply is also false, with kInvalidResponse and an empty message.
TEST_F(QueryExchange, DisplayAndStepperChecks) {
  const struct {
    Bytes reply;
    bool on;
    int32_t code;
    std::string message;
  } cases[] = {
      {{0x04, 0x07, 0x01, 0x0D, 0x0A}, true, 0, ""},
      {{0x04, 0x07, 0x00, 0x0D, 0x0A}, false, 0, ""},
      {{0x04, 0x07, 0x02, 0x0D, 0x0A}, false, kInvalidResponse, kCouldNotParse},
      {{0x45, 0x00, 0x0D, 0x0A}, false, kInvalidResponse, ""},
  };
  for (const auto& c : cases) {
    AnswerWith(c.reply);
    transport_.writes.clear();
    // Resetting the message each round keeps one case's text from passing for the next case's.
    message_ = "stale";
    EXPECT_EQ(manager_.IsLcdEnabled(Serial(), code_, message_), c.on);
    EXPECT_EQ(code_, c.code);
    EXPECT_EQ(message_, c.message);
    ASSERT_EQ(transport_.writes.size(), 1u);
    // Each check sends exactly one command, 04 07 CR LF followed by a 00 byte.
    EXPECT_EQ(transport_.writes[0], (Bytes{0x04, 0x07, 0x0D, 0x0A, 0x00}));
  }
}

TEST_F(QueryExchange, StepperCheckOverTcp) {
  // Each call consumes one queued receive, with no delay, so the first call sees 01 and the second
  // sees 00.
  transport_.receives = {{0, {0x04, 0x09, 0x01, 0x0D, 0x0A}}, {0, {0x04, 0x09, 0x00, 0x0D, 0x0A}}};
  EXPECT_TRUE(manager_.IsStepperEnabled(Tcp(), code_, message_));
  EXPECT_EQ(code_, 0);
  EXPECT_EQ(message_, "");
  EXPECT_FALSE(manager_.IsStepperEnabled(Tcp(), code_, message_));
  EXPECT_EQ(code_, 0);
  ASSERT_EQ(transport_.sent.size(), 2u);
  // The second send carries stepper code 09 in the same layout as the display query.
  EXPECT_EQ(transport_.sent[1], (Bytes{0x04, 0x09, 0x0D, 0x0A, 0x00}));
}

// No reply is scripted, so the serial check returns false with kSerialOpenFailed instead of
// reading a flag.
TEST_F(QueryExchange, ASilentBoardIsNeitherOnNorOff) {
  EXPECT_FALSE(manager_.IsStepperEnabled(Serial(), code_, message_));
  EXPECT_EQ(code_, kSerialOpenFailed);
  EXPECT_EQ(message_, "");
}

// A longer late reply drained before the command leaves its tail in the
// buffer; the new reply's text ends where the new reply ends.
TEST_F(QueryExchange, TextStopsAtTheEndOfThisReply) {
  // Arrivals are keyed by read count: the next read brings a longer late wifi reply, and the read
  // after it brings the real one.
  transport_.arrivals[transport_.reads] = {0x04, 0x13, 'h', 'o',  'm', 'e',
                                           'n',  'e',  't', 0x0D, 0x0A};
  transport_.arrivals[transport_.reads + 1] = {0x04, 0x13, 'a', 'b', 0x0D, 0x0A};
  uint8_t command[8] = {};
  // EncodeQuery writes the query command into `command` and returns its length.
  const int32_t length = EncodeQuery(manager_, kQueryWifi, command);
  std::string text;
  EXPECT_EQ(
      manager_.Transact(Serial(), command, static_cast<uint32_t>(length), text, kTypeOfDataNumber),
      0);
  // The text is "ab" with this reply's own CR LF. Nothing of the longer reply's tail ("homenet"
  // and its line end) follows it.
  EXPECT_EQ(text, "ab\r\n");
}

TEST_F(QueryExchange, AShortReplyIsRefusedNotReadFromTheStaleBuffer) {
  // The late reply holds a full six-byte MAC address. The real reply that follows holds only its
  // code and line end.
  transport_.arrivals[transport_.reads] = {0x04, 0x0E, 0x11, 0x22, 0x33,
                                           0x44, 0x55, 0x66, 0x0D, 0x0A};
  transport_.arrivals[transport_.reads + 1] = {0x04, 0x0E, 0x0D, 0x0A};
  uint8_t command[8] = {};
  const int32_t length = EncodeQuery(manager_, kQueryEthernetMac, command);
  std::string text;
  EXPECT_EQ(
      manager_.Transact(Serial(), command, static_cast<uint32_t>(length), text, kTypeOfDataNumber),
      kInvalidResponse);
  // kInvalidResponse shows the decoder refused the empty data rather than taking the six stale
  // bytes left from the earlier read.
  EXPECT_EQ(text, kCouldNotParse) << "neither the line end nor the late reply is the address";
}

}  // namespace
}  // namespace pinwright
