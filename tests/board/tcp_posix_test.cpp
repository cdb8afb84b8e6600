// The POSIX TCP transport against real loopback sockets. Each test has its
// own address, 127.0.1.n (or its fallback while another run of the suite
// holds it), so tests never meet on port 5001.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/device_manager.h"
#include "board/transport/os_transport.h"
#include "os_test_support.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::Listener;
using test::Peer;
using test::VirtualClock;

// The shipped bounds, in virtual time. Bytes a peer has sent are normally
// there at once; the real wait only covers a busy machine.
// `address` with every group written in three digits.
std::string ZeroPadded(const std::string& address) {
  unsigned groups[4] = {};
  std::sscanf(address.c_str(), "%u.%u.%u.%u", &groups[0], &groups[1], &groups[2], &groups[3]);
  char padded[16];
  std::snprintf(padded, sizeof padded, "%03u.%03u.%03u.%03u", groups[0], groups[1], groups[2],
                groups[3]);
  return padded;
}

class PosixTcp : public ::testing::Test {
 protected:
  PosixTcp() {
    transport_.UseClock(clock_);
    clock_.realWait = milliseconds(2000);
  }

  // A link to `board`, made as connecting a board makes it.
  Connection LinkTo(const Listener& board) {
    Connection connection(board.address());
    EXPECT_EQ(transport_.TcpConnect(connection, 5001, std::nullopt), 0);
    return connection;
  }
  // One receive with the whole bound.
  int32_t Receive(const Connection& connection) {
    return transport_.TcpReceive(connection, buffer_.data(), 255, &received_,
                                 transport_.ReceiveBound());
  }

  VirtualClock clock_;
  OsTransport transport_;
  std::array<uint8_t, 300> buffer_{};
  uint32_t received_ = 0;
};

TEST_F(PosixTcp, ConnectSendAndReceive) {
  Listener board("127.0.1.1");
  Connection connection = LinkTo(board);
  ASSERT_NE(connection.socket, kNoSocket);
  Peer peer(board.Accept());

  const Bytes command = {0x04, 0x01, 0x0D, 0x0A, 0x00};
  EXPECT_EQ(transport_.TcpSend(connection, command.data(), 5), 0);
  EXPECT_EQ(peer.Receive(), command);

  peer.Send({0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x0D});
  buffer_.fill(0xEE);
  EXPECT_EQ(Receive(connection), 0);
  EXPECT_EQ(received_, 7u);
  EXPECT_EQ(buffer_[6], 0x0D);
  EXPECT_TRUE(
      std::all_of(buffer_.begin() + 7, buffer_.begin() + 255, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(buffer_[255], 0xEE) << "only max bytes are cleared";
  EXPECT_EQ(clock_.now, milliseconds(100));
  transport_.TcpClose(connection);
}

TEST_F(PosixTcp, DiscardTakesEverythingWaitingWithoutWaiting) {
  Listener board("127.0.1.12");
  Connection connection = LinkTo(board);
  Peer peer(board.Accept());
  EXPECT_TRUE(transport_.TcpDiscardPending(connection));
  EXPECT_EQ(clock_.now, milliseconds(0)) << "nothing waiting: no wait either";

  peer.Send(Bytes(3000, 0x55));  // more than one take
  EXPECT_TRUE(transport_.TcpDiscardPending(connection));
  peer.Send({0x04, 0x01, 0x0D, 0x0A});
  EXPECT_EQ(Receive(connection), 0);
  EXPECT_EQ(received_, 4u);
  EXPECT_EQ(buffer_[0], 0x04);
  EXPECT_EQ(clock_.now, milliseconds(100)) << "the receive's own wait only";
  transport_.TcpClose(connection);
}

TEST_F(PosixTcp, DiscardTellsABoardThatHungUp) {
  Listener board("127.0.1.13");
  Connection connection = LinkTo(board);
  {
    Peer peer(board.Accept());
    peer.Send({0x04, 0x01, 0x0D, 0x0A});
  }
  // Its last reply is thrown away with the news that the link has ended.
  EXPECT_FALSE(transport_.TcpDiscardPending(connection));
  transport_.TcpClose(connection);
}

TEST_F(PosixTcp, DiscardStopsSixtyFourTakesDeep) {
  Listener board("127.0.1.14");
  Connection connection = LinkTo(board);
  const int fd = static_cast<int>(connection.socket);
  // Room for more than the discard may take.
  const int room = 1 << 20;
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
  Peer peer(board.Accept());
  const size_t deep = 64 * 2048;
  const size_t sent = deep + 40000;
  std::thread sender([&] { peer.Send(Bytes(sent, 0x55)); });
  int queued = 0;
  for (int i = 0; i < 500 && queued <= static_cast<int>(deep); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
    ASSERT_EQ(::ioctl(fd, FIONREAD, &queued), 0);
  }
  ASSERT_GT(queued, static_cast<int>(deep)) << "the socket never held more than 64 takes";

  EXPECT_TRUE(transport_.TcpDiscardPending(connection));
  sender.join();
  peer.Close();
  // What is left is read to its end: the discard took exactly 64 full takes.
  size_t left = 0;
  std::array<uint8_t, 4096> rest{};
  for (ssize_t got = 0; (got = ::recv(fd, rest.data(), rest.size(), 0)) > 0;) {
    left += static_cast<size_t>(got);
  }
  EXPECT_EQ(sent - left, deep);
  transport_.TcpClose(connection);
}

TEST_F(PosixTcp, NothingListeningFailsAndStoresNothing) {
  // No test listens here, and fallbacks leave 127.0.* alone.
  Connection connection("127.0.1.2");
  EXPECT_EQ(transport_.TcpConnect(connection, 5001, std::nullopt), kLostConnection);
  EXPECT_EQ(connection.socket, kNoSocket);
  EXPECT_EQ(transport_.lastTcpFailure(), "Unable to connect to server!\n");

  DeviceManager manager(transport_, clock_);
  Connection viaManager("127.0.1.2");
  EXPECT_EQ(manager.Connect(viaManager), kLostConnection);
  EXPECT_EQ(manager.lastTransportFailure, "Unable to connect to server!\n");
  EXPECT_TRUE(manager.openConnections.empty());
  EXPECT_TRUE(manager.knownDevices.empty());
}

TEST_F(PosixTcp, APeerThatClosedNeverRaisesSigpipe) {
  Listener board("127.0.1.3");
  Connection connection = LinkTo(board);
  Peer(board.Accept()).Close();

  // The peer's end is gone: the receive sees the end of stream, and a send
  // soon meets a reset (EPIPE), which must not be a signal.
  EXPECT_EQ(Receive(connection), 0);
  EXPECT_EQ(received_, 0u);

  const Bytes command = {0x05, 0x01, 0x01, 0x0D, 0x0A};
  int32_t code = 0;
  for (int i = 0; i < 50 && code == 0; ++i) {
    code = transport_.TcpSend(connection, command.data(), 5);
  }
  EXPECT_EQ(code, kLostConnection);
  EXPECT_EQ(transport_.lastTcpFailure(), "ERROR writing to socket");
  EXPECT_EQ(connection.socket, kNoSocket) << "closed once, and forgotten";
}

// Nothing more can come on a link the board has ended: the receive ends as
// soon as it sees that, in order (an empty reply, on which the exchange
// connects again) or reset (a failed receive), never after the bound. No
// sleep follows the first 100 ms, even of a whole Windows timer tick.
TEST_F(PosixTcp, ALinkTheBoardEndedEndsTheReceiveAtOnce) {
  const struct {
    const char* what;
    const char* address;
    bool reset;
    int32_t code;
  } kCases[] = {
      {"closed in order", "127.0.1.7", false, 0},
      {"reset", "127.0.1.8", true, kTcpReceiveFailed},
  };
  clock_.tick = milliseconds(16);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Listener board(c.address);
    Connection connection = LinkTo(board);
    {
      Peer peer(board.Accept());
      if (c.reset) peer.Reset();
    }
    clock_.now = {};
    clock_.sleeps.clear();
    buffer_.fill(0xEE);
    EXPECT_EQ(Receive(connection), c.code);
    EXPECT_EQ(received_, 0u);
    EXPECT_EQ(buffer_[0], 0);
    EXPECT_EQ(clock_.now, milliseconds(100));
    EXPECT_EQ(clock_.sleeps.size(), 1u);
    EXPECT_FALSE(transport_.TcpDiscardPending(connection)) << "and the link shows as ended";
    transport_.TcpClose(connection);
  }
}

TEST_F(PosixTcp, ASilentBoardIsGivenUpAfterTheReceiveBound) {
  Listener board("127.0.1.4");
  Connection connection = LinkTo(board);
  Peer peer(board.Accept());
  buffer_.fill(0xEE);
  clock_.realWait = milliseconds(0);
  EXPECT_EQ(Receive(connection), 0);
  EXPECT_EQ(received_, 0u);
  EXPECT_EQ(buffer_[0], 0);
  EXPECT_EQ(clock_.now, milliseconds(100 + 5000));
  // The caller's shorter bound holds: the quiet wait after a reply whose end
  // its bytes do not tell asks for none at all.
  for (const milliseconds bound : {milliseconds(0), milliseconds(300)}) {
    clock_.now = {};
    EXPECT_EQ(transport_.TcpReceive(connection, buffer_.data(), 255, &received_, bound), 0);
    EXPECT_EQ(received_, 0u);
    EXPECT_EQ(clock_.now, milliseconds(100) + bound);
  }
  transport_.TcpClose(connection);
}

TEST_F(PosixTcp, AnAddressThatNeverAnswersIsGivenUpAfterTheConnectBound) {
  // A listener whose queue is full drops every further SYN unanswered, as an
  // address with nothing behind it would.
  Listener board("127.0.1.11", 0);
  std::vector<std::unique_ptr<Peer>> queued;
  for (int i = 0; i < 3; ++i)
    queued.push_back(std::make_unique<Peer>(test::ConnectTo(board.address())));

  Connection connection(board.address());
  clock_.realWait = milliseconds(0);
  EXPECT_EQ(transport_.TcpConnect(connection, 5001, std::nullopt), kLostConnection);
  EXPECT_EQ(transport_.lastTcpFailure(), "Unable to connect to server!\n");
  EXPECT_EQ(connection.socket, kNoSocket);
  EXPECT_EQ(clock_.now, milliseconds(10000));

  // An exchange gives a connect its own, shorter bound.
  clock_.now = milliseconds(0);
  EXPECT_EQ(transport_.TcpConnect(connection, 5001, milliseconds(2000)), kLostConnection);
  EXPECT_EQ(clock_.now, milliseconds(2000));
}

TEST_F(PosixTcp, DottedGroupsAreDecimalWhateverTheirLeadingZeros) {
  // Read as octal, 021 would be 17 and reach 127.0.1.17, where nothing
  // listens.
  Listener board("127.0.1.21");
  const std::string padded = ZeroPadded(board.address());  // 127.000.001.021
  DeviceManager manager(transport_, clock_);
  Connection connection(padded);
  ASSERT_EQ(manager.Connect(connection), 0) << manager.lastTransportFailure;
  Peer peer(board.Accept());
  EXPECT_EQ(manager.ConnectedDeviceIds(), padded) << "the id stays as written";
  EXPECT_EQ(manager.Disconnect(padded), 0);
}

// A board that ends the link on the command instead of answering: the
// exchange connects again at once and sends the command once more, on the
// new link. Once per link: nothing is carried out twice.
TEST_F(PosixTcp, TheExchangeSendsOnceMoreOnANewLinkWhenTheBoardEndsItDuringACall) {
  const struct {
    const char* what;
    const char* address;
    bool reset;
  } kCases[] = {
      {"closed in order", "127.0.1.15", false},
      {"reset", "127.0.1.16", true},
  };
  const Bytes command = {0x03, 0x01, 0x0D, 0x01, 0x0D, 0x0A};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Listener board(c.address);
    DeviceManager manager(transport_, clock_);
    Connection connection(board.address());
    ASSERT_EQ(manager.Connect(connection), 0);
    int sent = 0;
    std::thread boardSide([&] {
      {
        Peer first(board.Accept());
        if (first.Receive() == command) ++sent;
        if (c.reset) first.Reset();
      }
      Peer fresh(board.Accept());
      if (fresh.Receive() == command) {
        ++sent;
        fresh.Send({0x03, 0x01, 0x0D, 0x0A});
      }
      // Anything more would be a third send.
      if (!fresh.Receive().empty()) ++sent;
    });
    clock_.now = {};
    std::string result;
    Connection& open = manager.FindConnection(board.address());
    EXPECT_EQ(manager.Transact(open, command.data(), 6, result, kTypeOfDataNumber), 0);
    EXPECT_LT(clock_.now, milliseconds(1000));
    EXPECT_EQ(manager.Disconnect(board.address()), 0);
    boardSide.join();
    EXPECT_EQ(sent, 2) << "once on each link";
  }
}

TEST_F(PosixTcp, TheExchangeReconnectsToABoardThatDroppedTheLink) {
  Listener board("127.0.1.5");
  DeviceManager manager(transport_, clock_);
  Connection connection(board.address());
  ASSERT_EQ(manager.Connect(connection), 0);
  Peer(board.Accept()).Close();
  const int filesBefore = test::OpenFileCount();

  const Bytes command = {0x06, 0x0D, 0x0A};
  std::string result;
  // The discard before the send finds the old link closed: the exchange
  // connects again first, sends once, and the board answers on the new link.
  Connection& open = manager.FindConnection(board.address());
  std::thread answer([&] {
    Peer fresh(board.Accept());
    if (fresh.Receive() == command) fresh.Send(command);
    std::this_thread::sleep_for(milliseconds(300));
  });
  EXPECT_EQ(manager.Transact(open, command.data(), 3, result, kTypeOfDataNumber), 0);
  answer.join();
  EXPECT_EQ(result, "0");
  EXPECT_NE(manager.FindConnection(board.address()).socket, kNoSocket);
  EXPECT_EQ(test::OpenFileCount(), filesBefore) << "the old socket was closed, not left behind";
  EXPECT_EQ(manager.Disconnect(board.address()), 0);
}

}  // namespace
}  // namespace pinwright
