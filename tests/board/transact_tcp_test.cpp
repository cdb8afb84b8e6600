// The TCP exchange against a scripted peer: resends and reconnects.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "board/device_manager.h"
#include "board/script_events.h"
#include "fakes.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;
using Log = std::vector<std::string>;

class TcpExchange : public ::testing::Test {
 protected:
  TcpExchange() {
    Connection board("127.0.1.1");
    // Connecting here gives the board its first socket, 100, which Socket() reads back after later
    // exchanges.
    EXPECT_EQ(manager_.Connect(board), 0);
    transport_.log.clear();
  }

  int32_t Send(const Bytes& command) {
    result_.clear();
    // The connection is looked up on every call, so each exchange sees the socket left by an
    // earlier reconnect or close.
    return manager_.Transact(manager_.FindConnection("127.0.1.1"), command.data(),
                             static_cast<uint32_t>(command.size()), result_, kTypeOfDataNumber);
  }
  SocketHandle Socket() { return manager_.FindConnection("127.0.1.1").socket; }

  VirtualClock clock_;
  ScriptedTransport transport_;
  DeviceManager manager_{transport_, clock_};
  std::string result_;
};

const Bytes kSetCommand = {0x05, 0x01, 0x01, 0x0D, 0x0A};

TEST_F(TcpExchange, AnEchoedSetSucceedsInOneRoundTrip) {
  transport_.receives = {{0, kSetCommand}};
  EXPECT_EQ(Send(kSetCommand), 0);
  EXPECT_EQ(result_, "0");
  // An echo of the set command is its answer, so the first receive ends the exchange after 100 ms.
  EXPECT_EQ(transport_.log, (Log{"send 100", "receive"}));
  EXPECT_EQ(clock_.now, milliseconds(100));
}

TEST_F(TcpExchange, APeerThatClosedIsReconnectedOnANewSocket) {
  // With no receives scripted the peer reads as closed: socket 100 is closed, 101 connected, and
  // the command is sent twice more before the exchange gives up.
  EXPECT_EQ(Send(kSetCommand), kInvalidResponse);
  EXPECT_EQ(transport_.log,
            (Log{"send 100", "receive", "tcp-close 100", "tcp-connect 127.0.1.1:5001", "send 101",
                 "receive", "send 101", "receive"}))
      << "the old socket is closed before the new one opens";
  EXPECT_EQ(Socket(), 101u);
  // Three receives of 100 ms and the bound, and the reconnect's 100 ms.
  EXPECT_EQ(clock_.now, milliseconds(3 * 5100 + 100));
}

TEST_F(TcpExchange, AFailedSendReconnectsOnceAndNeverClosesTwice) {
  // Both the first send and the send after the reconnect fail; the second failure closes 101 and
  // leaves the connection with no socket.
  transport_.sendResults = {kLostConnection, kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(manager_.lastTransportFailure, "ERROR writing to socket");
  EXPECT_EQ(transport_.log, (Log{"send 100", "tcp-close 100", "tcp-connect 127.0.1.1:5001",
                                 "send 101", "tcp-close 101"}));
  EXPECT_EQ(Socket(), kNoSocket);

  EXPECT_EQ(manager_.Disconnect("127.0.1.1"), 0);
  // Disconnect finds kNoSocket and closes nothing more, so only the two closes made during Send
  // are counted.
  EXPECT_EQ(transport_.Count("tcp-close"), 2) << "a closed socket is never closed again";
}

// The link is reset: the receive fails, then so does the resend. The board
// stays open, and the next exchange connects once before it sends. When no
// board answers, the exchanges of the next 10 s answer at once.
TEST_F(TcpExchange, ABoardWhoseLinkFailedComesBackAtTheNextExchange) {
  // The receive fails, then the resend fails with kLostConnection; the connection stays in the
  // manager, but without a socket.
  transport_.receives = {{kTcpReceiveFailed, {}}};
  transport_.sendResults = {kNoError, kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(Socket(), kNoSocket);

  transport_.log.clear();
  transport_.connectResults = {kLostConnection};
  // A failed reconnect is reported as kNotConnected rather than as the connect's own code, and it
  // leaves the failure text empty.
  EXPECT_EQ(Send(kSetCommand), kNotConnected) << "no board answered the connect";
  EXPECT_EQ(manager_.lastTransportFailure, "");
  EXPECT_EQ(transport_.log, (Log{"tcp-connect 127.0.1.1:5001"}));
  // The reconnect made inside an exchange is bounded at 2000 ms.
  EXPECT_EQ(transport_.connectBounds.back(), milliseconds(2000));

  transport_.log.clear();
  // 9000 ms after the failed connect is still within the 10 s pause; the 1000 ms added below
  // reaches its end.
  clock_.now += milliseconds(9000);
  EXPECT_EQ(Send(kSetCommand), kNotConnected) << "within the pause";
  EXPECT_EQ(transport_.log, Log{}) << "no connect is tried";

  clock_.now += milliseconds(1000);
  transport_.receives = {{0, kSetCommand}};
  EXPECT_EQ(Send(kSetCommand), 0) << "the exchange after the pause tries again";
  EXPECT_EQ(result_, "0");
  EXPECT_EQ(transport_.log, (Log{"tcp-connect 127.0.1.1:5001", "send 101", "receive"}));
  EXPECT_EQ(Socket(), 101u);

  Connection serial("COM7");
  // A serial name with no handle is never reconnected over TCP; the only tcp-connect since the
  // last clear is the successful one above.
  EXPECT_EQ(manager_.Transact(serial, kSetCommand.data(), 5, result_, 2), kNotConnected)
      << "only a board's IPv4 address is connected again";
  EXPECT_EQ(transport_.Count("tcp-connect"), 1);
}

// A board off the network answers no connect: the one attempt an exchange
// makes is bounded, and the board's calls and idle polls of the next 10 s
// answer at once. The first attempt after its return reaches it.
TEST_F(TcpExchange, ABoardOffTheNetworkHoldsOneCallForTheConnectBoundOnly) {
  transport_.unreachable = true;
  transport_.sendResults = {kLostConnection};
  milliseconds start = clock_.now;
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(transport_.Count("tcp-connect"), 1);
  // The fixture's Connect passes no bound and so keeps the transport default; only the reconnect
  // inside Send carries 2000 ms.
  EXPECT_EQ(transport_.connectBounds,
            (std::vector<std::optional<milliseconds>>{std::nullopt, milliseconds(2000)}))
      << "connecting the board keeps the transport's own bound";
  // The whole failed exchange stays within the 2000 ms connect bound plus 100 ms.
  EXPECT_LE(clock_.now - start, milliseconds(2100));

  ScriptEvent event;
  event.connectionID = "127.0.1.1";
  event.eventName = kOnInputChange;
  event.scriptName = "Changed";
  manager_.QueueScriptEvent(event);
  transport_.log.clear();
  start = clock_.now;
  EXPECT_EQ(Send(kSetCommand), kNotConnected);
  // Within the pause the queued event's script does not run, and the poll neither connects nor
  // advances the clock.
  EXPECT_EQ(manager_.PollScriptEvents([](auto&&...) -> uint16_t { return 0; }), 0);
  EXPECT_EQ(transport_.log, Log{}) << "nothing is tried within the pause";
  EXPECT_EQ(clock_.now, start);

  clock_.now += milliseconds(10000);
  EXPECT_EQ(Send(kSetCommand), kNotConnected) << "one more attempt after the pause";
  // The log was cleared before the pause, so this single connect is the one attempt made once 10 s
  // had passed.
  EXPECT_EQ(transport_.Count("tcp-connect"), 1);

  transport_.unreachable = false;
  clock_.now += milliseconds(10000);
  transport_.log.clear();
  // This reply serves the send that PollScriptEvents makes on the new socket, as the log checked
  // below shows.
  transport_.receives = {{0, {0x02, 0x01, 0x00, 0x01, 0x0D, 0x0A}}};
  int started = 0;
  manager_.PollScriptEvents([&](auto&&...) -> uint16_t {
    ++started;
    return 0;
  });
  EXPECT_EQ(started, 1) << "back on the network, its events are served again";
  EXPECT_EQ(transport_.log, (Log{"tcp-connect 127.0.1.1:5001", "send 101", "receive"}));
}

// Simple network sketches close the link after each reply. The discard
// before the send sees it, and the command goes out once, on a new link.
TEST_F(TcpExchange, ABoardThatHangsUpAfterEachReplyIsConnectedAgainFirst) {
  // The transport closes the link after every reply; the discard before each send notices this, so
  // from the second call on the manager reconnects first and still sends only once.
  transport_.hangsUpAfterReply = true;
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    transport_.log.clear();
    transport_.receives = {{0, kSetCommand}};
    const milliseconds start = clock_.now;
    EXPECT_EQ(Send(kSetCommand), 0);
    EXPECT_EQ(result_, "0");
    EXPECT_EQ(transport_.Count("send"), 1);
    EXPECT_EQ(transport_.Count("tcp-connect"), call == 0 ? 0 : 1);
    // Staying under 300 ms shows that no 5100 ms receive wait was spent on the closed link.
    EXPECT_LE(clock_.now - start, milliseconds(300));
  }
}

TEST_F(TcpExchange, ASendThatWorksAfterTheReconnectGoesOn) {
  // Only the first send fails; the reconnect succeeds, the resend on 101 gets its echo, and no
  // failure text remains.
  transport_.sendResults = {kLostConnection};
  transport_.receives = {{0, kSetCommand}};
  EXPECT_EQ(Send(kSetCommand), 0);
  EXPECT_EQ(manager_.lastTransportFailure, "");
  EXPECT_EQ(Socket(), 101u);
}

TEST_F(TcpExchange, AReconnectThatFindsNoListenerLeavesNoLink) {
  // With no receives scripted the link looks closed, and the reconnect this triggers finds no
  // listener, so the exchange returns the connect's kLostConnection.
  transport_.connectResults = {kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(Socket(), kNoSocket);
}

TEST_F(TcpExchange, WhatAnEarlierReplyLeftIsDiscardedBeforeTheCommandGoesOut) {
  const Bytes late = {0x02, 0x02, 0x0E, 0x00, 0x10, 0x0D, 0x0A};
  // waiting holds bytes already queued before the send; they start like the real answer, so only
  // the discard keeps them from being decoded as it.
  transport_.waiting = late;
  transport_.receives = {{0, {0x02, 0x02, 0x0E, 0x00, 0x00, 0x0D, 0x0A}}};
  EXPECT_EQ(Send({0x02, 0x02, 0x0E, 0x0D, 0x0A}), 0);
  EXPECT_EQ(result_, "0");
  EXPECT_EQ(transport_.discarded, (std::vector<Bytes>{late}));
}

TEST_F(TcpExchange, RepliesAndTheirOutcomes) {
  const struct {
    const char* name;
    Bytes command;
    std::deque<ScriptedTransport::Receive> receives;
    int32_t code;
    std::string result;
    int sends;
  } cases[] = {
      {"a stray reply, then the answer",
       kSetCommand,
       {{0, {0x01, 0x02, 0x0D, 0x0A}}, {0, kSetCommand}},
       0,
       "0",
       1},
      {"the tail of a late reply with the answer",
       kSetCommand,
       {{0, {0x0D, 0x0A, 0x05, 0x01, 0x01, 0x0D, 0x0A}}},
       0,
       "0",
       1},
      {"a receive error does not reconnect", kSetCommand, {{-1, {}}}, kInvalidResponse, "", 2},
      {"reboot answered 06 01",
       {0x06, 0x0D, 0x0A},
       {{0, {0x06, 0x01, 0x0D, 0x0A}}},
       kInvalidResponse,
       "",
       2},
      {"an E reply",
       kSetCommand,
       {{0, {0x45, 0x00, 0x0D, 0x0A}}, {0, {0x45, 0x00, 0x0D, 0x0A}}},
       kInvalidResponse,
       "",
       2},
      {"a cut echo is no echo",
       {0x05, 0x01, 0x00, 0x0D, 0x0A},
       {{0, {0x05, 0x01, 0x0D, 0x0A}}},
       kInvalidResponse,
       "Invalid response from Adruino",
       1},
      {"an answer that begins and never ends: not asked for again",
       kSetCommand,
       {{0, {0x05, 0x01}}},
       kInvalidResponse,
       "Invalid response from Adruino",
       1},
      {"an answer cut by a receive error is not decoded",
       {0x04, 0x01, 0x0D, 0x0A, 0x00},
       {{0, {0x04, 0x01, 0x01}}, {-1, {}}},
       kInvalidResponse,
       "Could not parse response from Arduino",
       1},
      {"query decoded",
       {0x04, 0x01, 0x0D, 0x0A, 0x00},
       {{0, {0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x0D, 0x0A}}},
       0,
       "1.0.0.1",
       1},
  };
  // All cases share the fixture's socket; none may reconnect, and a send count of 2 means the
  // command was resent once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_.log.clear();
    transport_.receives = c.receives;
    EXPECT_EQ(Send(c.command), c.code);
    EXPECT_EQ(result_, c.result);
    EXPECT_EQ(transport_.Count("send"), c.sends);
    EXPECT_EQ(transport_.Count("tcp-connect"), 0);
  }
}

}  // namespace
}  // namespace pinwright
