// Arduino_Get against the virtual board over a real pty and real loopback
// TCP: the stepper check as the board sees it, and the scan for boards with
// every handle it opens closed again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "e2e_fixture.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;

using GetE2E = testing::PluginE2ETest<>;
using Frames = std::vector<std::string>;

TEST_F(GetE2E, StepperNumbersAskTheStepperFirst) {
  VirtualBoardProcess off({"--serial", "COM3", "--port-dir", ports_.path(), "--trace"});
  VirtualBoardProcess on({"--tcp", "127.0.5.20", "--stepper-enabled", "--trace"});
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Connect", {on.tcpAddress()}), "0");

  EXPECT_EQ(host_.Call("Arduino_Get", {"stepperSpeed", "COM3"}), "?");
  EXPECT_EQ(host_.LastError(), "-24");
  EXPECT_EQ(host_.LastErrorMessage(), "You have to enable stepper to get access to this value");
  EXPECT_EQ(host_.Call("Arduino_Get", {"stepperMaxSpeed", on.tcpAddress()}), "1000");
  EXPECT_EQ(host_.Call("Arduino_Get", {"pinSetting", "COM3", "A0"}), "none");

  // Each command once, in this order; the stepper number itself (04 0F)
  // never reached the board whose stepper is off.
  ASSERT_TRUE(off.Command("state"));
  ASSERT_TRUE(on.Command("state"));
  EXPECT_EQ(testing::ReceivedFrames(off), (Frames{"04 01 0D 0A", "04 09 0D 0A", "04 0A 0E 0D 0A"}))
      << "the handshake, the stepper's switch, the pin";
  EXPECT_EQ(testing::ReceivedFrames(on), (Frames{"04 09 0D 0A", "04 11 0D 0A"}));
}

// Linux only: the serial open is exclusive here. Wine does not enforce
// exclusive opens, so there a connected board is listed too.
TEST_F(GetE2E, TheScanSkipsWhatIsOpenAndLeavesNoHandleBehind) {
  EXPECT_EQ(host_.Call("Arduino_Get", {"availableBoards"}), "");
  EXPECT_EQ(host_.LastError(), "0");

  VirtualBoardProcess com3({"--serial", "COM3", "--port-dir", ports_.path()});
  VirtualBoardProcess com7({"--serial", "COM7", "--port-dir", ports_.path()});
  // A name that is no terminal is refused before anything is written.
  std::ofstream(ports_ / "COM5") << "not a port";

  EXPECT_EQ(host_.Call("Arduino_Get", {"availableBoards"}), "COM3\rCOM7");
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  EXPECT_EQ(host_.Call("Arduino_Get", {"availableBoards"}), "COM7");
  EXPECT_EQ(host_.Call("Arduino_Get", {"connectedDevices"}), "COM3");

  // Every path: refused, held by this plug-in, and opened and probed.
  // No waits: a probe then rarely sees its answer, but opens and closes all
  // the same.
  UseClock(zeroClock_);
  const int before = test::OpenFileCount();
  for (int i = 0; i < 100; ++i) host_.Call("Arduino_Get", {"availableBoards"});
  EXPECT_EQ(test::OpenFileCount(), before);
  UseClock(clock_);
  EXPECT_EQ(host_.Call("Arduino_Get", {"firmwareVersion", "COM3"}), "1.0.0.16")
      << "the connected board is still usable";
}

}  // namespace
}  // namespace pinwright
