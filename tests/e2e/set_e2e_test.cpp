// Arduino_Set against the virtual board over a real pty and real loopback
// TCP: every setting reaches the board's state, the board checks come first,
// and a board that answers with a changed value is not believed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "board_process.h"
#include "e2e_fixture.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;

using testing::Link;

// Runs each test once per link, over COM7 or the test's own loopback address; id_ names the
// connected board for that link.
class SetE2E : public testing::OverEachLink {
 protected:
  // The board on COM7, or on its own `tcpAddress`.
  std::vector<std::string> BoardArguments(const std::string& tcpAddress,
                                          const std::vector<std::string>& extra = {}) {
    return OverEachLink::BoardArguments("COM7", tcpAddress, extra);
  }
  std::string Set(const std::string& what, const std::string& value,
                  std::vector<std::string> more = {}) {
    // Arduino_Set takes the setting, its value and the board id, then any extra such as the pin,
    // as in Set("pinsetting", "DigitalOutput", {"13"}).
    std::vector<std::string> parameters = {what, value, id_};
    parameters.insert(parameters.end(), more.begin(), more.end());
    return host_.Call("Arduino_Set", parameters);
  }
  // The board's settings, as its `state` command prints them.
  static std::map<std::string, std::string> State(VirtualBoardProcess& board) {
    // Only lines printed after this mark are parsed, so an older state print cannot supply a stale
    // value.
    const size_t from = board.lines().size();
    EXPECT_TRUE(board.Command("state"));
    std::map<std::string, std::string> state;
    for (size_t i = from; i < board.lines().size(); ++i) {
      const std::string& line = board.lines()[i];
      const size_t equals = line.find('=');
      // Frame trace lines starting "<-" or "->" are skipped. The key ends at the first '=', so
      // "wifipassword=s3cret;=" keeps the value "s3cret;=" whole.
      if (equals != std::string::npos && line.rfind("<-", 0) != 0 && line.rfind("->", 0) != 0) {
        state[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return state;
  }
};

TEST_P(SetE2E, EverySettingReachesTheBoard) {
  VirtualBoardProcess board(BoardArguments("127.0.7.1"));
  ASSERT_NO_FATAL_FAILURE(ConnectBoard(board));

  const struct {
    const char* what;
    const char* value;
  } settings[] = {
      {"lanType", "ethernet"},
      {"ethernetip", "10.1.2.3"},
      {"ethernetsubnetmask", "255.255.0.0"},
      {"wifisetting", "tx=3;rx=2"},
      {"wifissid", "home net"},
      {"wifipassword", "s3cret;="},
      {"ethernetmac", "12-34:56-78:9a:BC"},
      {"lcdsetting", "RS=7;E=8;D4=9;D5=10;D6=11;D7=A0"},
      {"lcdenabled", "1"},
      {"cursoron", "1"},
      {"cursorblink", "1"},
      {"steppersetting", "in1=2;in2=3;in3=4;in4=5"},
      {"stepperenabled", "1"},
      {"steppervelocity", "1000"},
      {"stepperacceleration", "200"},
      {"steppermaxvelocity", "65535"},
      {"stepperengaged", "1"},
      {"steppermode", "run"},
  };
  for (const auto& s : settings) {
    // A successful Set answers with the value it stored, exactly as sent.
    EXPECT_EQ(Set(s.what, s.value), s.value) << s.what;
    EXPECT_EQ(host_.LastError(), "0") << s.what << ": " << host_.LastErrorMessage();
  }
  EXPECT_EQ(Set("pinsetting", "DigitalOutput", {"13"}), "DigitalOutput");
  // A lower-case analog pin name is accepted: lcdpins below puts A0 at 14, so a1 shows at index 15
  // of pinmodes.
  EXPECT_EQ(Set("pinsetting", "analogInput", {"a1"}), "analogInput");

  std::map<std::string, std::string> state = State(board);
  // The board stores its own forms: the LAN type and stepper mode as numbers, the MAC with colons
  // and upper-case hex, and pin names as numbers.
  const std::map<std::string, std::string> expected = {
      {"lantype", "2"},
      {"ethernetip", "10.1.2.3"},
      {"ethernetsubnetmask", "255.255.0.0"},
      {"wifipins", "2,3"},
      {"wifissid", "home net"},
      {"wifipassword", "s3cret;="},
      {"ethernetmac", "12:34:56:78:9A:BC"},
      {"lcdpins", "7,8,9,10,11,14"},
      {"lcdenabled", "1"},
      {"cursoron", "1"},
      {"cursorblink", "1"},
      {"stepperpins", "2,3,4,5"},
      {"stepperenabled", "1"},
      {"stepperspeed", "1000"},
      {"stepperacceleration", "200"},
      {"steppermaxspeed", "65535"},
      {"stepperengaged", "1"},
      {"steppermode", "2"},
      {"pinmodes", "1,1,1,1,1,1,1,1,1,1,1,1,1,3,1,4,1,1,1,1"},
  };
  // operator[] yields an empty string for a key the board never printed, so a missing setting
  // fails here with its name.
  for (const auto& [key, value] : expected) EXPECT_EQ(state[key], value) << key;
}

TEST_P(SetE2E, ABoardCheckThatFailsSendsNothingButTheQuery) {
  VirtualBoardProcess board(BoardArguments("127.0.7.2"));
  ASSERT_NO_FATAL_FAILURE(ConnectBoard(board));
  const size_t from = board.lines().size();

  // With the display off, cursoron is refused with -26.
  EXPECT_EQ(Set("cursoron", "1"), "?");
  EXPECT_EQ(host_.LastError(), "-26");
  EXPECT_EQ(Set("steppervelocity", "5"), "?");
  EXPECT_EQ(host_.LastErrorMessage(), "You have to enable stepper to get access to this value");
  EXPECT_EQ(Set("stepperenabled", "1"), "1");
  EXPECT_EQ(Set("steppersetting", "in1=2;in2=3;in3=4;in4=5"), "?");
  EXPECT_EQ(host_.LastError(), "-25");
  EXPECT_EQ(Set("lcdsetting", ""), "") << "the default wiring";
  EXPECT_EQ(Set("pinsetting", "internalPullup", {"10"}), "internalPullup");
  EXPECT_EQ(Set("pinsetting", "none", {"10"}), "?");
  EXPECT_EQ(host_.LastErrorMessage(), "This pin is used by another arduino board");
  // Gathers trace lines for 100 ms so every frame sent above is in lines() before comparing.
  board.CollectFor(std::chrono::milliseconds(100));

  // In call order: the display query, the stepper query, the stepper switch's set, the stepper
  // query again, the display query and the default wiring's set. Then for pin 10 come its query
  // and set, and a last query only for the refused "none".
  EXPECT_EQ(testing::ReceivedFrames(board, from),
            (std::vector<std::string>{"04 07 0D 0A", "04 09 0D 0A", "05 0D 01 0D 0A", "04 09 0D 0A",
                                      "04 07 0D 0A", "05 0A 0C 0B 05 04 03 02 0D 0A",
                                      "04 0A 0A 0D 0A", "05 0E 0A 0C 0D 0A", "04 0A 0A 0D 0A"}));
}

TEST_P(SetE2E, AReplyWithAChangedValueByteIsNotBelieved) {
  // --corrupt-set-echo makes the board change a value byte in its echo; the plug-in must then
  // answer "?" with -22.
  VirtualBoardProcess board(BoardArguments("127.0.7.3", {"--corrupt-set-echo"}));
  ASSERT_NO_FATAL_FAILURE(ConnectBoard(board));
  EXPECT_EQ(Set("ethernetip", "10.0.0.9"), "?");
  EXPECT_EQ(host_.LastError(), "-22");
  EXPECT_EQ(host_.LastErrorMessage(), "Invalid response from Arduino");
}

TEST_P(SetE2E, LongTextsAreStoredAndEchoedWholeAndSentOnce) {
  VirtualBoardProcess board(BoardArguments("127.0.7.4"));
  ASSERT_NO_FATAL_FAILURE(ConnectBoard(board));
  // The longest text that fits the command; its echo is longer than one
  // TCP receive takes.
  const std::string longest(2041, 'p');
  const size_t from = board.lines().size();
  EXPECT_EQ(Set("wifipassword", longest), longest);
  EXPECT_EQ(host_.LastError(), "0");
  EXPECT_EQ(host_.Call("Arduino_Get", {"firmwareVersion", id_}), "1.0.0.16");
  EXPECT_EQ(State(board)["wifipassword"], longest);
  // Nothing of the long echo is left to be taken for the next answer, and
  // no command went out twice.
  const std::vector<std::string> frames = testing::ReceivedFrames(board, from);
  ASSERT_EQ(frames.size(), 2u);
  // 2047 bytes (two, one, the 2041 text bytes, one, and the closing 0D 0A), each written as two
  // hex digits and a space, less the last space: 6140 characters.
  EXPECT_EQ(frames[0].size(), 3u * (2 + 1 + 2041 + 1 + 2) - 1) << "the whole set, once";
  // The only other frame is the firmwareVersion query; state is a control command, not a frame.
  EXPECT_EQ(frames[1], "04 01 0D 0A");

  // 2042 bytes no longer fit: refused with -50, and the board keeps the earlier password.
  EXPECT_EQ(Set("wifipassword", longest + "q"), "?");
  EXPECT_EQ(host_.LastError(), "-50") << "it does not fit the command";
  EXPECT_EQ(State(board)["wifipassword"], longest);
}

INSTANTIATE_TEST_SUITE_P(Links, SetE2E, ::testing::Values(Link::kSerial, Link::kTcp),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pinwright
