// A board that misbehaves in the middle of an exchange, over a real pty and
// real sockets: every fault ends in its documented code, within its bounds,
// and nothing escapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/transport/os_transport.h"
#include "board_process.h"
#include "bounded_call.h"
#include "e2e_fixture.h"
#include "os_test_support.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;
using namespace std::chrono_literals;

// "cursoron 1": answered by repeating it, so a healthy exchange gives "0".
const uint8_t kSetCommand[] = {0x05, 0x01, 0x01, 0x0D, 0x0A};

class BoardFaultsE2E : public ::testing::Test {
 protected:
  ~BoardFaultsE2E() override {
    for (auto& connection : manager_.openConnections) {
      connection.IsSerial() ? transport_.SerialClose(connection) : transport_.TcpClose(connection);
    }
  }

  Connection& Open(const std::string& id) {
    Connection connection(id);
    EXPECT_EQ(manager_.Connect(connection), 0) << id;
    return manager_.FindConnection(id);
  }

  int32_t Exchange(Connection& connection, std::string& result) {
    const testing::BoundedCall bounded("the exchange of cursoron 1 with " +
                                       connection.connectionID);
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = manager_.Transact(connection, kSetCommand, sizeof kSetCommand, result, 2);
    elapsed_ = std::chrono::steady_clock::now() - start;
    return code;
  }

  static int Count(const VirtualBoardProcess& board, const std::string& line) {
    return static_cast<int>(std::count(board.lines().begin(), board.lines().end(), line));
  }

  test::PortDirectory ports_;
  OsTransport transport_{OsTransportLimits{300ms, 2000ms}};
  // Every wait a tenth as long as asked: the board still has real time to
  // answer, and a full serial time-out takes under a second.
  testing::TenthClock clock_;
  DeviceManager manager_{transport_, clock_};
  std::chrono::steady_clock::duration elapsed_{};
};

TEST_F(BoardFaultsE2E, SerialBoardThatFallsSilentTimesOutAfterOneResend) {
  VirtualBoardProcess board({"--serial", "COM3", "--port-dir", ports_.path(), "--trace"});
  Connection& link = Open("COM3");
  std::string result;
  ASSERT_EQ(Exchange(link, result), 0);
  EXPECT_EQ(result, "0");

  ASSERT_TRUE(board.Command("silent on"));
  result.clear();
  EXPECT_EQ(Exchange(link, result), -8);
  EXPECT_LT(elapsed_, 5s) << "74 polls of a tenth of 100 ms, with slack";
  board.CollectFor(200ms);
  EXPECT_EQ(Count(board, "<- 05 01 01 0D 0A"), 3) << "one healthy exchange, then sent twice";
}

TEST_F(BoardFaultsE2E, SerialBoardThatVanishesFailsTheWrite) {
  VirtualBoardProcess board({"--serial", "COM3", "--port-dir", ports_.path()});
  Connection& link = Open("COM3");
  ASSERT_TRUE(board.Command("away on"));
  std::string result;
  EXPECT_EQ(Exchange(link, result), -9) << "a hung-up port refuses the write";
  EXPECT_EQ(result, "");
}

TEST_F(BoardFaultsE2E, TcpBoardThatResetsTheLinkIsReconnectedOnce) {
  VirtualBoardProcess board({"--tcp", "127.0.3.5", "--trace"});
  Connection& link = Open(board.tcpAddress());
  // The board takes the connection in its own time; only then is there a link to drop.
  ASSERT_TRUE(board.WaitForLine("link open"));
  ASSERT_TRUE(board.Command("close"));
  std::string result;
  EXPECT_EQ(Exchange(link, result), 0);
  EXPECT_EQ(result, "0");
  EXPECT_NE(link.socket, kNoSocket);
}

TEST_F(BoardFaultsE2E, TcpBoardThatVanishesLeavesTheRecordWithoutALink) {
  VirtualBoardProcess board({"--tcp", "127.0.3.6"});
  Connection& link = Open(board.tcpAddress());
  ASSERT_TRUE(board.Command("away on"));
  std::string result;
  EXPECT_EQ(Exchange(link, result), kTcpFailure) << "the reconnect found no listener";
  EXPECT_EQ(manager_.lastTransportFailure, "ERROR writing to socket");
  EXPECT_LT(elapsed_, 5s);
  EXPECT_EQ(link.socket, kNoSocket);
  EXPECT_EQ(Exchange(link, result), -20);
}

TEST_F(BoardFaultsE2E, TcpBoardThatNeverAnswersIsGivenUpAtTheReceiveBound) {
  VirtualBoardProcess board({"--tcp", "127.0.3.7"});
  Connection& link = Open(board.tcpAddress());
  ASSERT_TRUE(board.Command("silent on"));
  std::string result;
  EXPECT_EQ(Exchange(link, result), -22);
  EXPECT_LT(elapsed_, 5s) << "three bounded receives of 300 ms, with slack";
}

}  // namespace
}  // namespace pinwright
