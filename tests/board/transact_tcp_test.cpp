// The TCP exchange against a scripted peer: resends and reconnects.
#include <gtest/gtest.h>

#include "board/device_manager.h"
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
    EXPECT_EQ(manager_.Connect(board), 0);
    transport_.log.clear();
  }

  int32_t Send(const Bytes& command) {
    result_.clear();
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
  EXPECT_EQ(transport_.log, (Log{"send 100", "receive"}));
  EXPECT_EQ(clock_.now, milliseconds(100));
}

TEST_F(TcpExchange, APeerThatClosedIsReconnectedOnANewSocket) {
  EXPECT_EQ(Send(kSetCommand), kInvalidResponse);
  EXPECT_EQ(transport_.log,
            (Log{"send 100", "receive", "tcp-close 100", "tcp-connect 127.0.1.1:5001", "send 101",
                 "receive", "send 101", "receive"}))
      << "the old socket is closed before the new one opens";
  EXPECT_EQ(Socket(), 101u);
  EXPECT_EQ(clock_.now, milliseconds(400));
}

TEST_F(TcpExchange, AFailedSendReconnectsOnceAndNeverClosesTwice) {
  transport_.sendResults = {kLostConnection, kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(manager_.lastTransportFailure, "ERROR writing to socket");
  EXPECT_EQ(transport_.log, (Log{"send 100", "tcp-close 100", "tcp-connect 127.0.1.1:5001",
                                 "send 101", "tcp-close 101"}));
  EXPECT_EQ(Socket(), kNoSocket);

  EXPECT_EQ(manager_.Disconnect("127.0.1.1"), 0);
  EXPECT_EQ(transport_.Count("tcp-close"), 2) << "a closed socket is never closed again";
}

// The link is reset: the receive fails, then so does the resend. The board
// stays open, and each later exchange connects once before it sends.
TEST_F(TcpExchange, ABoardWhoseLinkFailedComesBackAtTheNextExchange) {
  transport_.receives = {{kTcpReceiveFailed, {}}};
  transport_.sendResults = {kNoError, kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(Socket(), kNoSocket);

  transport_.log.clear();
  transport_.connectResults = {kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kNotConnected) << "no board answered the connect";
  EXPECT_EQ(manager_.lastTransportFailure, "");
  EXPECT_EQ(transport_.log, (Log{"tcp-connect 127.0.1.1:5001"}));

  transport_.log.clear();
  transport_.receives = {{0, kSetCommand}};
  EXPECT_EQ(Send(kSetCommand), 0) << "the exchange after that tries again";
  EXPECT_EQ(result_, "0");
  EXPECT_EQ(transport_.log, (Log{"tcp-connect 127.0.1.1:5001", "send 101", "receive"}));
  EXPECT_EQ(Socket(), 101u);

  Connection serial("COM7");
  EXPECT_EQ(manager_.Transact(serial, kSetCommand.data(), 5, result_, 2), kNotConnected)
      << "only a board's IPv4 address is connected again";
  EXPECT_EQ(transport_.Count("tcp-connect"), 1);
}

TEST_F(TcpExchange, ASendThatWorksAfterTheReconnectGoesOn) {
  transport_.sendResults = {kLostConnection};
  transport_.receives = {{0, kSetCommand}};
  EXPECT_EQ(Send(kSetCommand), 0);
  EXPECT_EQ(manager_.lastTransportFailure, "");
  EXPECT_EQ(Socket(), 101u);
}

TEST_F(TcpExchange, AReconnectThatFindsNoListenerLeavesNoLink) {
  transport_.connectResults = {kLostConnection};
  EXPECT_EQ(Send(kSetCommand), kLostConnection);
  EXPECT_EQ(Socket(), kNoSocket);
}

TEST_F(TcpExchange, WhatAnEarlierReplyLeftIsDiscardedBeforeTheCommandGoesOut) {
  const Bytes late = {0x02, 0x02, 0x0E, 0x00, 0x10, 0x0D, 0x0A};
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
       {{0, {0x05, 0x01, 0x01}}},
       kReadFailed,
       "",
       1},
      {"query decoded",
       {0x04, 0x01, 0x0D, 0x0A, 0x00},
       {{0, {0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x0D, 0x0A}}},
       0,
       "1.0.0.1",
       1},
  };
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
