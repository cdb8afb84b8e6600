// Script events against the virtual boards over a real pty and real loopback
// TCP: served from idle messages, never through a link that was closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_process.h"
#include "e2e_fixture.h"
#include "fmwrapper_control.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;

// Counts received frames in the board's trace whose first byte is 02 and whose second starts with
// 0. That covers both reads this test triggers: 02 01 for an input and 02 02 for a sensor. rfind
// at position 0 is a prefix test.
int PinReads(const VirtualBoardProcess& board) {
  const std::vector<std::string>& lines = board.lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("<- 02 0", 0) == 0;
  }));
}

// Each recorded script start as "file script parameter", in start order, so one vector comparison
// checks both content and order.
std::vector<std::string> Parameters() {
  std::vector<std::string> parameters;
  for (const fmwrapper::ScriptStart& start : fmwrapper::ScriptStarts()) {
    parameters.push_back(start.fileName + " " + start.scriptName + " " + start.parameter);
  }
  return parameters;
}

using ScriptEventsE2E = testing::PluginE2ETest<>;

TEST_F(ScriptEventsE2E, AClosedBoardsEventsWaitUnreadAndRunOnceItIsBack) {
  VirtualBoardProcess serial({"--serial", "COM3", "--port-dir", ports_.path(), "--trace"});
  VirtualBoardProcess tcp({"--tcp", "127.0.9.1", "--trace"});
  VirtualBoardProcess other({"--tcp", "127.0.9.2", "--trace"});
  const std::string tcpId = tcp.tcpAddress();
  fmwrapper::SetFileName("Plant.fmp12");
  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Connect", {tcpId}), "0");
  ASSERT_EQ(host_.Call("Arduino_SetScriptEvent", {"COM3", "onInputChange", "Door", "7"}), "0");
  // No pin given: the sensor event reports A0, as its parameter "<id>\rA0\r300" below shows.
  ASSERT_EQ(host_.Call("Arduino_SetScriptEvent", {tcpId, "onSensorChange", "Soil"}), "0");

  ASSERT_TRUE(serial.Command("input 7 1"));
  ASSERT_TRUE(tcp.Command("analog A0 300"));
  // Two idle messages serve both events. A parameter is the board id, pin and value joined by
  // carriage returns, so COM3, 7, 1 becomes "COM3\r7\r1".
  host_.Idle(0);
  host_.Idle(1);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"Plant.fmp12 Door COM3\r7\r1",
                                                    "Plant.fmp12 Soil " + tcpId + "\rA0\r300"}));
  EXPECT_EQ(testing::TimesReceived(serial, "02 01 07 0D 0A"), 1);
  EXPECT_EQ(testing::TimesReceived(tcp, "02 02 0E 0D 0A"), 1);

  // Both closed; another board's socket may now carry the closed one's number.
  ASSERT_EQ(host_.Call("Arduino_Disconnect", {"COM3"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Disconnect", {tcpId}), "0");
  // Connected after both closes, so its socket may carry the closed TCP board's number; PinReads
  // on it below must stay 0.
  ASSERT_EQ(host_.Call("Arduino_Connect", {other.tcpAddress()}), "0");
  ASSERT_TRUE(serial.Command("input 7 0"));
  ASSERT_TRUE(tcp.Command("analog A0 600"));
  // Changes made while both are closed. Four idles must start nothing and read nothing, yet both
  // events stay registered.
  for (int i = 0; i < 4; ++i) host_.Idle(0);
  EXPECT_EQ(fmwrapper::ScriptStarts().size(), 2u);
  EXPECT_EQ(DeviceManager::Instance().scriptEvents.size(), 2u) << "both wait";
  ASSERT_EQ(host_.Call("Arduino_Disconnect", {other.tcpAddress()}), "0");
  // Whatever reached that board came before it saw its link close.
  EXPECT_TRUE(other.WaitForLine("link closed"));
  EXPECT_EQ(PinReads(other), 0);

  ASSERT_EQ(host_.Call("Arduino_Connect", {"COM3"}), "0");
  ASSERT_EQ(host_.Call("Arduino_Connect", {tcpId}), "0");
  // After reconnecting, two idles run the waiting changes once each, appended after the first two
  // starts.
  host_.Idle(0);
  host_.Idle(0);
  EXPECT_EQ(Parameters(),
            (std::vector<std::string>{
                "Plant.fmp12 Door COM3\r7\r1", "Plant.fmp12 Soil " + tcpId + "\rA0\r300",
                "Plant.fmp12 Door COM3\r7\r0", "Plant.fmp12 Soil " + tcpId + "\rA0\r600"}));
  EXPECT_EQ(testing::TimesReceived(serial, "02 01 07 0D 0A"), 2);
  EXPECT_EQ(testing::TimesReceived(tcp, "02 02 0E 0D 0A"), 2);
  EXPECT_EQ(PinReads(serial), 2) << "nothing was read while the port was closed";
  EXPECT_EQ(PinReads(tcp), 2);
}

}  // namespace
}  // namespace pinwright
