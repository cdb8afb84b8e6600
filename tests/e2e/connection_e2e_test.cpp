// The plug-in against the virtual board over a real pty and real loopback
// TCP: connect, disconnect and reboot as FileMaker would call them.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "board_process.h"
#include "e2e_fixture.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;

using ConnectionE2E = testing::PluginE2ETest<>;

TEST_F(ConnectionE2E, SerialConnectDisconnectAndTheirErrors) {
  VirtualBoardProcess board({"--serial", "COM3", "--port-dir", ports_.path(), "--trace"});

  EXPECT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  EXPECT_TRUE(board.WaitForLine("<- 04 01 0D 0A")) << "the handshake reached the board";
  EXPECT_EQ(DeviceManager::Instance().ConnectedDeviceIds(), "COM3");

  EXPECT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "?");
  EXPECT_EQ(host_.LastError(), "-21");
  EXPECT_EQ(host_.LastErrorMessage(), "Device is already connected");

  EXPECT_EQ(host_.Call("Arduino_Connect", {"COM99"}), "?");
  EXPECT_EQ(host_.LastError(), "-8");
  EXPECT_EQ(host_.LastErrorMessage(), "Serial port couldn't be opened");

  EXPECT_EQ(host_.Call("Arduino_Connect", {""}), "?");
  EXPECT_EQ(host_.LastErrorMessage(), "connectionID cannot be empty string");

  EXPECT_EQ(host_.Call("Arduino_Disconnect", {"COM3"}), "0");
  EXPECT_EQ(host_.Call("Arduino_Disconnect", {"COM3"}), "?");
  EXPECT_EQ(host_.LastError(), "-20");
  EXPECT_EQ(host_.Call("Arduino_Reboot", {"COM3"}), "?");
  EXPECT_EQ(host_.LastError(), "-20");
  EXPECT_EQ(testing::TimesReceived(board, "04 01 0D 0A"), 1) << "the handshake, once";
}

TEST_F(ConnectionE2E, TcpConnectAndNothingListening) {
  VirtualBoardProcess board({"--tcp", "127.0.3.1"});
  const std::string address = board.tcpAddress();
  EXPECT_EQ(host_.Call("Arduino_Connect", {address}), "0");
  EXPECT_EQ(host_.Call("Arduino_Connect", {address}), "?");
  EXPECT_EQ(host_.LastError(), "-21");

  // No test listens here, and fallbacks leave 127.0.* alone.
  EXPECT_EQ(host_.Call("Arduino_Connect", {"127.0.3.2"}), "?");
  EXPECT_EQ(host_.LastError(), "-1");
  EXPECT_EQ(host_.LastErrorMessage(), "Unable to connect to server!\n");
  EXPECT_EQ(DeviceManager::Instance().ConnectedDeviceIds(), address);
  EXPECT_EQ(host_.Call("Arduino_Disconnect", {address}), "0");
}

class RebootE2E : public ConnectionE2E {
 protected:
  void SetUp() override {}  // reboots wait for the board for real
};

// The connect scenario reboots each kind of board; one real reboot here.
TEST_F(RebootE2E, TheFirstBoardComesBackLastInTheListUnderItsOwnId) {
  VirtualBoardProcess serialBoard({"--serial", "COM3", "--port-dir", ports_.path(), "--trace"});
  VirtualBoardProcess tcpBoard({"--tcp", "127.0.3.3", "--trace"});
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Connect", {tcpBoard.tcpAddress()}), "0");

  EXPECT_EQ(host_.Call("Arduino_Reboot", {"-1"}), "0");
  EXPECT_TRUE(serialBoard.WaitForLine("reboot"));
  EXPECT_EQ(DeviceManager::Instance().ConnectedDeviceIds(), tcpBoard.tcpAddress() + "\rCOM3");
  EXPECT_EQ(testing::TimesReceived(serialBoard, "06 0D 0A"), 1) << "the first board, once";
  EXPECT_EQ(testing::TimesReceived(tcpBoard, "06 0D 0A"), 0) << "and no other";
}

TEST_F(RebootE2E, ABoardThatStaysAwayIsLeftDisconnected) {
  VirtualBoardProcess board(
      {"--serial", "COM4", "--port-dir", ports_.path(), "--stay-away-after-reboot"});
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM4"}), "0");
  EXPECT_EQ(host_.Call("Arduino_Reboot", {"COM4"}), "?");
  EXPECT_EQ(host_.LastError(), "-8");
  EXPECT_EQ(host_.LastErrorMessage(), "Serial port couldn't be opened");
  EXPECT_EQ(DeviceManager::Instance().ConnectedDeviceIds(), "");
}

TEST_F(ConnectionE2E, RepeatedConnectsLeaveNoOpenFiles) {
  VirtualBoardProcess serialBoard({"--serial", "COM5", "--port-dir", ports_.path()});
  VirtualBoardProcess tcpBoard({"--tcp", "127.0.3.4", "--trace"});
  UseClock(zeroClock_);
  // One round first, so lazily opened process-wide files are not counted.
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM5"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Disconnect", {"COM5"}), "0");
  const int before = test::OpenFileCount();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(host_.Call("Arduino_Connect", {"COM5"}), "0") << "cycle " << i;
    ASSERT_EQ(host_.Call("Arduino_Connect", {tcpBoard.tcpAddress()}), "0") << "cycle " << i;
    // Taken by the board before the next connect: its listen queue is short,
    // and a connect that finds it full is tried again only after 1, 2, 4 s.
    ASSERT_TRUE(tcpBoard.WaitForLine("link open")) << "cycle " << i;
    ASSERT_EQ(host_.Call("Arduino_Disconnect", {"COM5"}), "0");
    ASSERT_EQ(host_.Call("Arduino_Disconnect", {tcpBoard.tcpAddress()}), "0");
  }
  EXPECT_EQ(test::OpenFileCount(), before);
}

}  // namespace
}  // namespace pinwright
