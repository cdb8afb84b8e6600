// Arduino_Connect, Arduino_Disconnect and Arduino_Reboot through the
// stand-in host, with the plug-in's manager on a scripted board in virtual
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;

// The three bytes the reboot tests expect as the only reboot write. EchoReboots sends this same
// frame back as the board's answer.
const Bytes kReboot = {0x06, 0x0D, 0x0A};

// Tests run on the fixture's scripted board_, manager_ and clock_. Call runs a handler on string
// parameters and returns its result text, "0" or "?", and ExpectLastError checks the code and
// message left behind.
class ConnectionHandlers : public test::HandlerTest<> {
 protected:
  ConnectionHandlers() : HandlerTest(0xB0A4D) {}

  // The board answers every reboot command with its echo.
  void EchoReboots() {
    // This replaces any earlier onWrite hook and captures the fixture by reference.
    board_.onWrite = [&](const Bytes& written) {
      // Only an exact match is echoed. Every other write, such as a connect's handshake, gets no
      // reply from this hook.
      if (written == kReboot) board_.Arrive(kReboot);
    };
  }
};

// Every row must fail with -50. The log is checked once after all rows, so a single row that
// reaches the board fails the whole test. Connect with no parameters reports the empty-id message,
// not a count error, and Reboot's count message reads "parameters".
TEST_F(ConnectionHandlers, CountsAndEmptyIdsAreRefusedBeforeAnyBoardWork) {
  const struct {
    HostFunctionHandler handler;
    std::vector<std::string> parameters;
    const char* message;
  } cases[] = {
      {Arduino_Connect, {"COM3", "1", "2"}, "Invalid parameter count"},
      {Arduino_Connect, {""}, "connectionID cannot be empty string"},
      {Arduino_Connect, {}, "connectionID cannot be empty string"},
      {Arduino_Connect, {"", "1"}, "connectionID cannot be empty string"},
      {Arduino_Disconnect, {}, "Invalid parameter count"},
      {Arduino_Disconnect, {"COM3", "COM5"}, "Invalid parameter count"},
      {Arduino_Disconnect, {""}, "connectionID cannot be empty string"},
      {Arduino_Reboot, {}, "Invalid parameters count"},
      {Arduino_Reboot, {"COM3", "x"}, "Invalid parameters count"},
      {Arduino_Reboot, {""}, "connectionID cannot be empty string"},
  };
  // The trace labels each failure with the row's expected message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Call(c.handler, c.parameters), "?");
    ExpectLastError("-50", c.message);
  }
  EXPECT_TRUE(board_.log.empty());
}

// The rows show the rules for the second parameter. It must parse as a signed 32-bit integer, with
// leading whitespace and a sign allowed and trailing text ignored. "2147483648" is one past the
// largest value and is refused. Text with no digits, an empty string, or a sign set apart from its
// digits is also refused.
TEST_F(ConnectionHandlers, ConnectChecksItsUnusedSecondParameter) {
  const struct {
    const char* second;
    bool accepted;
  } cases[] = {{"5", true},           {" \t-12abc", true},   {"+2147483647", true},
               {"-2147483648", true}, {"2147483648", false}, {"abc", false},
               {"", false},           {"- 1", false},        {"99999999999999999999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // Clearing the open list lets each accepted row connect COM3 afresh instead of hitting the
    // already-connected error.
    manager_.openConnections.clear();
    EXPECT_EQ(Call(Arduino_Connect, {"COM3", c.second}), c.accepted ? "0" : "?");
    if (!c.accepted) ExpectLastError("-50", "Wrong Parameter");
  }
}

TEST_F(ConnectionHandlers, ConnectAndDisconnectReportTheirOutcomes) {
  EXPECT_EQ(Call(Arduino_Connect, {"COM3"}), "0");
  ExpectLastError("0", "No error");
  EXPECT_EQ(Call(Arduino_Connect, {"COM3"}), "?");
  ExpectLastError("-21", "Device is already connected");

  // Only COM99's open fails; the code is passed through to the caller as -8.
  board_.openFailures["COM99"] = kSerialOpenFailed;
  EXPECT_EQ(Call(Arduino_Connect, {"COM99"}), "?");
  ExpectLastError("-8", "Serial port couldn't be opened");

  // The id is dotted IPv4, so it goes over TCP. The queued result fails that one connect, and the
  // transport's failure text, trailing newline included, becomes the message.
  board_.connectResults = {kLostConnection};
  EXPECT_EQ(Call(Arduino_Connect, {"127.0.1.9"}), "?");
  ExpectLastError("-1", "Unable to connect to server!\n");

  EXPECT_EQ(Call(Arduino_Disconnect, {"COM5"}), "?");
  ExpectLastError("-20", "Device is not connected");
  EXPECT_EQ(Call(Arduino_Disconnect, {"COM3"}), "0");
  EXPECT_EQ(Call(Arduino_Disconnect, {"COM3"}), "?");
  ExpectLastError("-20", "Device is not connected");
}

// Clearing writes drops both connect handshakes, so front() is the reboot frame. Resetting the
// clock makes the final reading cover the reboot alone.
TEST_F(ConnectionHandlers, RebootSendsThreeBytesAndReconnectsAtTheEnd) {
  EchoReboots();
  ASSERT_EQ(Call(Arduino_Connect, {"COM3"}), "0");
  ASSERT_EQ(Call(Arduino_Connect, {"COM5"}), "0");
  board_.writes.clear();
  clock_.now = milliseconds(0);

  EXPECT_EQ(Call(Arduino_Reboot, {"COM3"}), "0");
  ExpectLastError("0", "No error");
  EXPECT_EQ(board_.writes.front(), kReboot);
  EXPECT_EQ(std::count(board_.writes.begin(), board_.writes.end(), kReboot), 1);
  // The rebooted board is reconnected after the others, so COM3 moves to the end of the order.
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM5\rCOM3");
  // The reply at the first poll, 1 s asleep, then the serial connect's 3 s.
  EXPECT_EQ(clock_.now, milliseconds(100 + 1000 + 3000));
}

// "-1" resolves to the first open connection, COM3. The reconnect uses that board's own id, so the
// order ends as in the explicit case.
TEST_F(ConnectionHandlers, RebootOfMinusOneComesBackUnderTheBoardsOwnId) {
  EchoReboots();
  ASSERT_EQ(Call(Arduino_Connect, {"COM3"}), "0");
  ASSERT_EQ(Call(Arduino_Connect, {"COM5"}), "0");
  EXPECT_EQ(Call(Arduino_Reboot, {"-1"}), "0");
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM5\rCOM3");
}

TEST_F(ConnectionHandlers, RebootWhoseExchangeFailsLeavesTheConnectionInPlace) {
  ASSERT_EQ(Call(Arduino_Connect, {"COM3"}), "0");
  ASSERT_EQ(Call(Arduino_Connect, {"COM5"}), "0");
  // Every write gets a reply that is not kReboot, so the exchange does not succeed.
  board_.onWrite = [&](const Bytes&) { board_.Arrive({0x06, 0x01, 0x0D, 0x0A}); };
  EXPECT_EQ(Call(Arduino_Reboot, {"COM3"}), "?");
  ExpectLastError("-8", "Serial port couldn't be opened");
  // COM3 keeps its place at the front, which shows it was never closed.
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "COM3\rCOM5");

  EXPECT_EQ(Call(Arduino_Reboot, {"COM7"}), "?");
  ExpectLastError("-20", "Device is not connected");
}

// Open failures for COM4 are armed only after the connect succeeded, so every reopen fails.
// Clearing sleeps discards the connect's own waits.
TEST_F(ConnectionHandlers, ABoardThatStaysAwayIsTriedThreeTimesASecondApart) {
  EchoReboots();
  ASSERT_EQ(Call(Arduino_Connect, {"COM4"}), "0");
  board_.openFailures["COM4"] = kSerialOpenFailed;
  clock_.sleeps.clear();
  EXPECT_EQ(Call(Arduino_Reboot, {"COM4"}), "?");
  ExpectLastError("-8", "Serial port couldn't be opened");
  // The count is one open for the connect plus three reopen attempts.
  EXPECT_EQ(board_.Count("open COM4"), 1 + 3);
  EXPECT_EQ(std::count(clock_.sleeps.begin(), clock_.sleeps.end(), milliseconds(1000)), 3);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "");
}

// The first reconnect is refused and the second accepted, so the tcp-connect count is the initial
// connect plus two. The port is always 5001.
TEST_F(ConnectionHandlers, ATcpBoardIsReconnectedOnceItListensAgain) {
  ASSERT_EQ(Call(Arduino_Connect, {"127.0.1.10"}), "0");
  board_.receives = {{0, kReboot}};
  board_.connectResults = {kLostConnection, 0};
  EXPECT_EQ(Call(Arduino_Reboot, {"127.0.1.10"}), "0");
  EXPECT_EQ(board_.Count("tcp-connect 127.0.1.10:5001"), 1 + 2);
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "127.0.1.10");

  // Three refusals exhaust the attempts. The reboot fails with the transport's text, and the board
  // is dropped from the open list.
  board_.receives = {{0, kReboot}};
  board_.connectResults = {kLostConnection, kLostConnection, kLostConnection};
  EXPECT_EQ(Call(Arduino_Reboot, {"127.0.1.10"}), "?");
  ExpectLastError("-1", "Unable to connect to server!\n");
  EXPECT_EQ(manager_.ConnectedDeviceIds(), "");
}

}  // namespace
}  // namespace pinwright
