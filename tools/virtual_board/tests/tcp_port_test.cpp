// The board on TCP port 5001 of its own loopback address, one per test, or
// of a fallback while another listener holds it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <system_error>
#include <thread>

#include "board_process.h"
#include "loopback_address.h"
#include "options.h"
#include "sockets.h"
#include "tcp_client.h"

namespace pinwright::vboard {
namespace {

using testing::Ask;
using testing::BoardProcess;
using testing::Connect;
using testing::FromHex;
using testing::ReadBytes;
using testing::WriteBytes;
using Clock = std::chrono::steady_clock;

// A received byte makes this false. An orderly close (0) or a failed receive (below 0) makes it
// true, so it reports that the board ended the connection.
bool ClosedByPeer(int socket) {
  uint8_t byte;
  return ::recv(socket, &byte, 1, 0) <= 0;
}

TEST(TcpPort, AnswersAndListensAgainAfterAReboot) {
  constexpr auto kRebootDelay = std::chrono::milliseconds(300);
  BoardProcess board({"--tcp", "127.0.2.1", "--reboot-delay-ms", "300"});
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  EXPECT_EQ(Ask(client.get(), "04 01 0D 0A 00", 8), "04 01 01 00 00 10 0D 0A");
  ASSERT_TRUE(board.Command("input 7 1"));
  ASSERT_TRUE(board.Command("analog A0 1023"));
  EXPECT_EQ(Ask(client.get(), "02 01 07 0D 0A", 6), "02 01 07 01 0D 0A");
  EXPECT_EQ(Ask(client.get(), "02 02 0E 0D 0A", 7), "02 02 0E 03 FF 0D 0A");

  EXPECT_EQ(Ask(client.get(), "06 0D 0A", 3), "06 0D 0A");
  EXPECT_TRUE(ClosedByPeer(client.get()));
  const auto dropped = Clock::now();
  // A connect that succeeds this early is tolerated only when the reboot delay has already passed
  // since the drop, so a slow machine does not fail the test.
  UniqueFd early = Connect(board.tcpAddress());
  EXPECT_TRUE(!early.valid() || Clock::now() - dropped >= kRebootDelay)
      << "nothing listens while the board reboots";

  UniqueFd again;
  // Retries every 20 ms, up to 100 times, giving the listener about two seconds to come back.
  for (int i = 0; i < 100 && !again.valid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    again = Connect(board.tcpAddress());
  }
  ASSERT_TRUE(again.valid());
  EXPECT_EQ(Ask(again.get(), "02 02 0E 0D 0A", 7), "02 02 0E 03 FF 0D 0A") << "state survives";
}

// The board holds one TCP client: accepting the second closes the first gracefully, while the
// second is answered.
TEST(TcpPort, ANewClientTakesThePlaceOfTheOld) {
  BoardProcess board({"--tcp", "127.0.2.2"});
  UniqueFd first = Connect(board.tcpAddress());
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(Ask(first.get(), "04 02 0D 0A 00", 5), "04 02 01 0D 0A");
  UniqueFd second = Connect(board.tcpAddress());
  ASSERT_TRUE(second.valid());
  EXPECT_EQ(Ask(second.get(), "04 02 0D 0A 00", 5), "04 02 01 0D 0A");
  EXPECT_TRUE(ClosedByPeer(first.get()));
}

TEST(TcpPort, ControlCommandsShapeTheReplies) {
  // `--trace` makes the board print each frame it receives and each write it makes, which
  // WaitForLine reads.
  BoardProcess board({"--tcp", "127.0.2.3", "--trace"});
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());

  ASSERT_TRUE(board.Command("wrong-echo on"));
  // The wrong echo XORs the reply's second byte with 0xFF: 02 becomes FD.
  EXPECT_EQ(Ask(client.get(), "04 02 0D 0A 00", 5), "04 FD 01 0D 0A");
  ASSERT_TRUE(board.Command("wrong-echo off"));

  ASSERT_TRUE(board.Command("wrong-line on"));
  EXPECT_EQ(Ask(client.get(), "03 04 01 48 00 0D 0A", 5), "03 04 02 0D 0A");
  EXPECT_EQ(Ask(client.get(), "03 04 02 48 00 0D 0A", 5), "03 04 01 0D 0A");
  EXPECT_EQ(Ask(client.get(), "03 01 0D 01 0D 0A", 4), "03 01 0D 0A") << "display writes only";
  ASSERT_TRUE(board.Command("wrong-line off"));

  // Each write is traced as its own "->" line, so two lines for one 8-byte reply show it went out
  // in two pieces.
  ASSERT_TRUE(board.Command("split on"));
  EXPECT_EQ(Ask(client.get(), "04 01 0D 0A 00", 8), "04 01 01 00 00 10 0D 0A");
  EXPECT_TRUE(board.WaitForLine("-> 04 01 01 00")) << "sent in two writes";
  EXPECT_TRUE(board.WaitForLine("-> 00 10 0D 0A"));
  ASSERT_TRUE(board.Command("split off"));

  ASSERT_TRUE(board.Command("silent on"));
  WriteBytes(client.get(), FromHex("04 01 0D 0A 00"));
  // A silent board consumes the frame, so nothing arrives within the 200 ms.
  EXPECT_TRUE(ReadBytes(client.get(), 1, std::chrono::milliseconds(200)).empty());
  ASSERT_TRUE(board.Command("silent off"));

  ASSERT_TRUE(board.Command("close"));
  EXPECT_TRUE(ClosedByPeer(client.get()));
  // This board has only a TCP port, and its client is gone after the first close, so the second
  // close is answered with an error.
  EXPECT_FALSE(board.Command("close")) << "no link left to close";
}

// Another run of the suite has a board on the address this test prefers:
// this run's board moves on to a fallback and answers there.
TEST(TcpPort, ABoardWhoseAddressIsTakenStartsOnAFreeFallback) {
  // Holds the other listener for the whole test, so the address stays taken while the board
  // starts.
  UniqueFd otherRuns;
  const std::string taken =
      testing::ListenOnFreeLoopback("127.0.2.4", [&](const std::string& address) {
        try {
          otherRuns = ListenTcp(address, kBoardTcpPort);
          return true;
        } catch (const std::system_error& error) {
          if (error.code() == std::errc::address_in_use) return false;
          throw;
        }
      });
  BoardProcess board({"--tcp", "127.0.2.4"});
  // The board asked for the same preferred address, yet must end up on a different one.
  EXPECT_NE(board.tcpAddress(), taken);
  UniqueFd client = Connect(board.tcpAddress());
  ASSERT_TRUE(client.valid());
  EXPECT_EQ(Ask(client.get(), "04 02 0D 0A 00", 5), "04 02 01 0D 0A");
}

}  // namespace
}  // namespace pinwright::vboard
