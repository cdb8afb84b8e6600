// Replies that reach the computer in pieces or are longer than one TCP
// receive, and a TCP link that the board resets, over a real pty and real
// loopback TCP: every answer is the board's own value, and every command
// reaches the board once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "board_process.h"
#include "e2e_fixture.h"
#include "fmwrapper_control.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;
using testing::Link;
using testing::ReceivedFrames;

int Count(const std::vector<std::string>& frames, const std::string& frame) {
  return static_cast<int>(std::count(frames.begin(), frames.end(), frame));
}

class SplitRepliesE2E : public testing::OverEachLink {};

// Each reply in two pieces, 150 ms apart.
TEST_P(SplitRepliesE2E, AnswersAreTheBoardsValues) {
  VirtualBoardProcess board(BoardArguments("COM4", "127.0.10.1"));
  ASSERT_NO_FATAL_FAILURE(ConnectBoard(board));
  const size_t from = board.lines().size();
  ASSERT_TRUE(board.Command("split on"));
  ASSERT_TRUE(board.Command("analog A0 1023"));
  ASSERT_TRUE(board.Command("eeprom 0 FFFF"));
  ASSERT_TRUE(board.Command("input 7 1"));

  const struct {
    const char* function;
    std::vector<std::string> parameters;
    const char* answer;
  } calls[] = {
      {"Arduino_Get", {"firmwareVersion", id_}, "1.0.0.16"},
      {"Arduino_Get", {"ethernet", id_}, "192.168.1.177"},
      {"Arduino_Read", {id_, "sensorRawValue", "A0"}, "1023"},
      {"Arduino_Read", {id_, "eeprom", "number", "0", "2"}, "-1"},
  };
  // Twice: no answer may take the tail of the reply before it.
  for (int round = 0; round < 2; ++round) {
    for (const auto& call : calls) {
      EXPECT_EQ(host_.Call(call.function, call.parameters), call.answer) << call.parameters[0];
      EXPECT_EQ(host_.LastError(), "0") << call.parameters[0];
    }
  }

  // Input 7 stays 1: its script starts once, at the first poll.
  fmwrapper::SetFileName("Plant.fmp12");
  ASSERT_EQ(host_.Call("Arduino_SetScriptEvent", {id_, "onInputChange", "Door", "7"}), "0");
  for (int i = 0; i < 4; ++i) host_.Idle(0);
  ASSERT_EQ(fmwrapper::ScriptStarts().size(), 1u);
  EXPECT_EQ(fmwrapper::ScriptStarts()[0].parameter, id_ + "\r7\r1");

  ASSERT_TRUE(board.Command("state"));
  const std::vector<std::string> frames = ReceivedFrames(board, from);
  EXPECT_EQ(frames.size(), 2 * 4 + 4u) << "each command once";
  EXPECT_EQ(Count(frames, "02 01 07 0D 0A"), 4);
}

INSTANTIATE_TEST_SUITE_P(Links, SplitRepliesE2E, ::testing::Values(Link::kSerial, Link::kTcp),
                         ::testing::PrintToStringParamName());

using TcpBoardE2E = testing::PluginE2ETest<>;

TEST_F(TcpBoardE2E, LongRepliesComeBackWholeAndTheNextCommandGoesOutOnce) {
  VirtualBoardProcess board({"--tcp", "127.0.10.2", "--trace"});
  const std::string address = board.tcpAddress();
  ASSERT_EQ(host_.Call("Arduino_Connect", {address}), "0");
  std::string eeprom;
  for (int i = 0; i < 700; ++i) eeprom += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(board.Command("eeprom 0 " + testing::HexOf(eeprom)));

  EXPECT_EQ(host_.Call("Arduino_Read", {address, "eeprom", "text", "0", "700"}), eeprom);
  EXPECT_EQ(host_.Call("Arduino_Get", {"lanType", address}), "none");
  const std::string ssid(300, 's');
  EXPECT_EQ(host_.Call("Arduino_Set", {"wifiSSID", ssid, address}), ssid);
  EXPECT_EQ(host_.Call("Arduino_Write", {address, "tone", "8", "440", "0.1"}), "0");
  EXPECT_EQ(host_.LastError(), "0");

  ASSERT_TRUE(board.Command("state"));
  const std::vector<std::string> frames = ReceivedFrames(board);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], "02 03 00 00 02 BC 0D 0A");
  EXPECT_EQ(frames[1], "04 02 0D 0A");
  EXPECT_EQ(frames[3].substr(0, 2), "03");
}

// The board resets the link while the plug-in waits for its answer: that
// call fails (its one resend goes out on a new link), the next one answers,
// and the board's script events run again.
TEST_F(TcpBoardE2E, ABoardThatResetTheLinkComesBackAtTheNextCall) {
  VirtualBoardProcess board({"--tcp", "127.0.10.3", "--trace"});
  const std::string address = board.tcpAddress();
  ASSERT_EQ(host_.Call("Arduino_Connect", {address}), "0");
  fmwrapper::SetFileName("Plant.fmp12");
  ASSERT_EQ(host_.Call("Arduino_SetScriptEvent", {address, "onSensorChange", "Soil"}), "0");
  ASSERT_TRUE(board.Command("silent on"));

  auto call = std::async(std::launch::async, [&] {
    return host_.Call("Arduino_Read", {address, "sensorRawValue", "A0"});
  });
  ASSERT_TRUE(board.WaitForLine("<- 02 02 0E 0D 0A"));
  ASSERT_TRUE(board.Command("close"));
  // The one resend finds the link reset and goes out on a new one, which the
  // silent board does not answer either.
  EXPECT_EQ(call.get(), "?");
  EXPECT_EQ(host_.LastError(), "-22");
  EXPECT_NE(DeviceManager::Instance().FindConnection(address).socket, kNoSocket);
  EXPECT_EQ(testing::TimesReceived(board, "02 02 0E 0D 0A"), 2) << "once, and the one resend";

  ASSERT_TRUE(board.Command("silent off"));
  ASSERT_TRUE(board.Command("analog A0 512"));
  EXPECT_EQ(host_.Call("Arduino_Read", {address, "sensorRawValue", "A0"}), "512");
  EXPECT_EQ(host_.Call("Arduino_Connect", {address}), "?");
  EXPECT_EQ(host_.LastError(), "-21") << "it is open, and linked again";
  host_.Idle(0);
  ASSERT_EQ(fmwrapper::ScriptStarts().size(), 1u);
  EXPECT_EQ(fmwrapper::ScriptStarts()[0].parameter, address + "\rA0\r512");
  EXPECT_EQ(testing::TimesReceived(board, "02 02 0E 0D 0A"), 2 + 2)
      << "the failed call's two, the read, the event's poll";
}

}  // namespace
}  // namespace pinwright
