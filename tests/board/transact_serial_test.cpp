// The serial exchange in virtual time: read 0 is the drain before the
// command goes out, read n the n-th 100 ms poll (unless the drain fills the
// buffer and reads again).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "fakes.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

// Drives DeviceManager::Transact over a scripted serial port and a virtual clock, so timeouts and
// resends are checked by counting reads, writes and sleeps instead of waiting. Each test scripts
// which bytes arrive at which read index. Send runs one exchange and Polls turns the transport's
// read count into a poll count. The fixture keeps one manager for its whole life and swaps in a
// fresh transport through NewBoard when a test needs independent boards. Outcomes are checked as
// the returned code, the decoded result string and the transport's write history.
class SerialExchange : public ::testing::Test {
 protected:
  // Gives the board a serial handle so Transact treats it as linked; the COM7 connection in
  // FailuresOfTheLink has none and gets kNotConnected with nothing sent.
  SerialExchange() { board_.serialHandle = 10; }

  // A board with a fresh script and history.
  ScriptedTransport& NewBoard() {
    // Assigning destroys the previous transport, so UseServices must rebind the manager before the
    // next Send reaches the new script.
    transport_ = std::make_unique<ScriptedTransport>();
    manager_.UseServices(*transport_, clock_);
    return *transport_;
  }

  int32_t Send(const Bytes& command) {
    // Cleared first so a result left by an earlier exchange cannot satisfy the next case's
    // expectation.
    result_.clear();
    return manager_.Transact(board_, command.data(), static_cast<uint32_t>(command.size()), result_,
                             kTypeOfDataNumber);
  }
  // Read 0 is the drain, so an exchange ended by a reply scripted at arrivals[3] gives 3; when the
  // drain reads twice, as in the 3000-byte case, its second read is counted too.
  int Polls() const { return transport_->reads - 1; }

  VirtualClock clock_;
  // Declared before manager_ because members initialise in declaration order, and manager_ is
  // built from this transport.
  std::unique_ptr<ScriptedTransport> transport_ = std::make_unique<ScriptedTransport>();
  DeviceManager manager_{*transport_, clock_};
  Connection board_{"COM3"};
  std::string result_;
};

const Bytes kSetCommand = {0x05, 0x01, 0x01, 0x0D, 0x0A};
const Bytes kReboot = {0x06, 0x0D, 0x0A};
const Bytes kQuery = {0x04, 0x01, 0x0D, 0x0A, 0x00};

TEST_F(SerialExchange, ASilentBoardIsAskedTwiceThenTimesOut) {
  // Nothing is scripted, so every poll is empty: 22 polls, a resend, then 51 more polls make 73
  // before the timeout code.
  EXPECT_EQ(Send(kSetCommand), kSerialOpenFailed);
  EXPECT_EQ(Polls(), 73);
  ASSERT_EQ(transport_->writes.size(), 2u);
  EXPECT_EQ(transport_->writes[1], kSetCommand);
  EXPECT_EQ(transport_->writeBeforeRead[1], 23) << "resent right after the 22nd poll";
  // The 74 sleeps add up to the 7400 ms on the virtual clock, one more sleep than there are polls.
  EXPECT_EQ(clock_.sleeps.size(), 74u);
  EXPECT_EQ(clock_.now, milliseconds(7400));
  EXPECT_EQ(result_, "");
}

TEST_F(SerialExchange, SetLanTypeWaitsLonger) {
  // Second byte 03 selects the longer wait: 302 polls before the resend, 51 after, and 35400 ms in
  // all, against 7400 ms for kSetCommand.
  EXPECT_EQ(Send({0x05, 0x03, 0x01, 0x0D, 0x0A}), kSerialOpenFailed);
  EXPECT_EQ(Polls(), 302 + 51);
  EXPECT_EQ(transport_->writeBeforeRead[1], 303);
  EXPECT_EQ(clock_.now, milliseconds(35400));
}

TEST_F(SerialExchange, RepliesAndTheirOutcomes) {
  const Bytes kSensorRead = {0x02, 0x02, 0x0E, 0x0D, 0x0A};
  const struct {
    const char* name;
    Bytes command;
    std::map<int, Bytes> arrivals;
    int32_t code;
    std::string result;
    int polls;
    size_t writes;
  } cases[] = {
      {"set echoed", kSetCommand, {{1, {0x05, 0x01, 0x01, 0x0D, 0x0A}}}, 0, "0", 1, 1},
      {"set not echoed",
       kSetCommand,
       {{3, {0x05, 0x01, 0x00, 0x0D, 0x0A}}},
       kInvalidResponse,
       "Invalid response from Adruino",
       3,
       1},
      {"reboot echoed", kReboot, {{1, {0x06, 0x0D, 0x0A}}}, 0, "0", 1, 1},
      {"reboot answered 06 01: no answer to it",
       kReboot,
       {{1, {0x06, 0x01, 0x0D, 0x0A}}},
       kSerialOpenFailed,
       "",
       73,
       2},
      {"E reply", kSetCommand, {{2, {0x45, 0x00, 0x0D, 0x0A}}}, kInvalidResponse, "", 2, 1},
      {"E reply in pieces",
       kSetCommand,
       {{2, {0x45}}, {4, {0x00, 0x0D, 0x0A}}},
       kInvalidResponse,
       "",
       4,
       1},
      // Nothing follows its two bytes: it has plainly ended.
      {"E reply whose line end never comes: the error at the next poll",
       kSetCommand,
       {{2, {0x45, 0x00}}},
       kInvalidResponse,
       "",
       3,
       1},
      {"an answer that begins and never ends: not asked for again",
       kQuery,
       {{1, {0x04, 0x01, 0x01}}},
       kReadFailed,
       "",
       73,
       1},
      {"an answer begun before the resend ends after it, without a resend",
       kSetCommand,
       {{5, {0x05, 0x01}}, {40, {0x01, 0x0D, 0x0A}}},
       0,
       "0",
       40,
       1},
      {"a late reply drained, nothing new: no answer",
       kQuery,
       {{0, {0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x0D, 0x0A}}},
       kSerialOpenFailed,
       "",
       73,
       2},
      {"the tail of a late reply after the drain, with the answer",
       kSensorRead,
       {{0, {0x02, 0x02, 0x0E, 0x00, 0x10}},
        {1, {0x0D, 0x0A, 0x02, 0x02, 0x0E, 0x00, 0x00, 0x0D}},
        {2, {0x0A}}},
       0,
       "0",
       2,
       1},
      {"more left queued than one read takes: the drain reads twice",
       kSetCommand,
       {{0, Bytes(3000, 0x55)}, {2, {0x05, 0x01, 0x01, 0x0D, 0x0A}}},
       0,
       "0",
       2,
       1},
      {"other noise first",
       kSetCommand,
       {{1, {0x01, 0x02, 0x0D, 0x0A}}, {4, {0x05, 0x01, 0x01, 0x0D, 0x0A}}},
       0,
       "0",
       4,
       1},
      {"query decoded",
       kQuery,
       {{1, {0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x0D, 0x0A}}},
       0,
       "1.0.0.1",
       1,
       1},
      {"read decoded",
       {0x02, 0x01, 0x0D, 0x0D, 0x0A},
       {{1, {0x02, 0x01, 0x0D, 0x01, 0x0D, 0x0A}}},
       0,
       "1",
       1,
       1},
      {"write decoded",
       {0x03, 0x01, 0x05, 0x01, 0x0D, 0x0A},
       {{1, {0x03, 0x01, 0x0D, 0x0A}}},
       0,
       "",
       1,
       1},
      {"no family",
       {0x07, 0x01, 0x0D, 0x0A},
       {{1, {0x07, 0x01, 0x0D, 0x0A}}},
       kNotImplemented,
       "",
       1,
       1},
  };
  // Each case starts from a new board, so the arrivals, reads and writes of one case never leak
  // into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewBoard().arrivals = c.arrivals;
    EXPECT_EQ(Send(c.command), c.code);
    EXPECT_EQ(result_, c.result);
    EXPECT_EQ(Polls(), c.polls);
    EXPECT_EQ(transport_->writes.front(), c.command);
    EXPECT_EQ(transport_->writes.size(), c.writes);
  }
}

// A board that never stops sending must not hold the command back for ever.
TEST_F(SerialExchange, TheDrainStopsSixtyFourReadsDeep) {
  // The drain takes at most 2048 bytes per read (the 3000-byte case needs two reads), so this
  // backlog outlasts 64 reads with 5000 bytes left over.
  transport_->arrivals[0] = Bytes(64 * 2048 + 5000, 0x55);
  transport_->arrivals[66] = kSetCommand;
  EXPECT_EQ(Send(kSetCommand), 0);
  EXPECT_EQ(result_, "0");
  // writeBeforeRead holds the read index each write came before: the command goes out after reads
  // 0 to 63.
  EXPECT_EQ(transport_->writeBeforeRead, std::vector<int>{64}) << "once, after 64 reads";
  // Reads 64 to 66 are polls; the echo at read 66 ends the exchange, and the 5000 leftover bytes
  // are seen only as noise.
  EXPECT_EQ(transport_->reads, 67) << "the rest is line noise to the polls";
}

TEST_F(SerialExchange, AReplyAtTheResendPollIsTakenWithoutAResend) {
  // Read 22 is the 22nd poll, the last one before the resend of a silent board; a reply there ends
  // the exchange first.
  transport_->arrivals[22] = {0x05, 0x01, 0x01, 0x0D, 0x0A};
  EXPECT_EQ(Send(kSetCommand), 0);
  EXPECT_EQ(result_, "0");
  EXPECT_EQ(transport_->writes.size(), 1u);
}

TEST_F(SerialExchange, FailuresOfTheLink) {
  // The first write fails, so Transact returns that write's code before any poll.
  transport_->writeResults = {kSerialGetOptionFailed};
  EXPECT_EQ(Send(kSetCommand), kSerialGetOptionFailed);
  EXPECT_EQ(Polls(), 0);

  ScriptedTransport& unplugged = NewBoard();
  // Every poll fails, including those after the resend, and the returned code comes from the last
  // one.
  for (int read = 1; read <= 73; ++read) unplugged.readFailures[read] = kReadFailed;
  EXPECT_EQ(Send(kSetCommand), kReadFailed) << "the last read failed";
  EXPECT_EQ(Polls(), 73);

  Connection nothing("COM7");
  const size_t logSize = transport_->log.size();
  // A connection without a serial handle is refused before the transport is touched; the unchanged
  // log shows that no I/O took place.
  EXPECT_EQ(manager_.Transact(nothing, kSetCommand.data(), 5, result_, 2), kNotConnected);
  EXPECT_EQ(transport_->log.size(), logSize) << "nothing is sent without a link";
}

TEST_F(SerialExchange, EncodeRebootStoresItsLength) {
  std::array<uint8_t, 4> buffer = {0xFF, 0xFF, 0xFF, 0xFF};
  // Returns the length without the trailing 00; the overwritten fourth 0xFF shows that the 00 is
  // written as well.
  EXPECT_EQ(EncodeReboot(manager_, buffer.data()), 3);
  EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0x06, 0x0D, 0x0A, 0x00}));
  EXPECT_EQ(manager_.lastCommandLength, 3);
}

}  // namespace
}  // namespace pinwright
