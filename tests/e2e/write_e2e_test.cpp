// Arduino_Write against the virtual board over a real pty and real loopback
// TCP: each value reaches the board's state, and the board's display and
// stepper switches are asked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board_process.h"
#include "e2e_fixture.h"

namespace pinwright {
namespace {

using VirtualBoardProcess = vboard::testing::BoardProcess;

using testing::Link;

// Tests run once per link. Start creates board_, so each test picks its own loopback address;
// board_ lives until the fixture ends.
class WriteE2E : public testing::OverEachLink {
 protected:
  // Starts the board on COM3, or on its own `tcpAddress`, and connects to it.
  void Start(const char* tcpAddress) {
    board_ = std::make_unique<VirtualBoardProcess>(BoardArguments("COM3", tcpAddress));
    ASSERT_NO_FATAL_FAILURE(ConnectBoard(*board_));
  }
  std::string Write(std::vector<std::string> parameters) {
    // Arduino_Write takes the board id first, where Arduino_Set takes it third.
    parameters.insert(parameters.begin(), id_);
    return host_.Call("Arduino_Write", parameters);
  }

  // Switches the board's display ("lcdEnabled") or stepper on.
  void SwitchOn(const std::string& what) {
    // A Set that succeeds echoes "1". On failure, ASSERT_EQ here ends only this helper.
    ASSERT_EQ(host_.Call("Arduino_Set", {what, "1", id_}), "1");
  }

  // One line of the board's state, "key=value", as it stands now.
  std::string State(const std::string& key) {
    EXPECT_TRUE(board_->Command("state"));
    const auto& lines = board_->lines();
    // Searched from the end so the newest print of the key wins over earlier state prints still in
    // lines(); "(none)" if it never appeared.
    const auto line = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) {
      return l.compare(0, key.size() + 1, key + "=") == 0;
    });
    return line == lines.rend() ? "(none)" : line->substr(key.size() + 1);
  }
  std::string EepromHex(size_t address, size_t count) {
    // The eeprom state is hex, two digits per byte: EepromHex(10, 5) takes characters 20 to 29.
    return State("eeprom").substr(address * 2, count * 2);
  }
  // Whether the board has printed `line`; its answer to a control command
  // comes after every line printed before.
  bool Printed(const std::string& line) {
    // "trace on" serves only as a barrier: once it is answered, every earlier board line is in
    // lines().
    EXPECT_TRUE(board_->Command("trace on"));
    const auto& lines = board_->lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int TimesReceived(const std::string& frame) { return testing::TimesReceived(*board_, frame); }

  std::unique_ptr<VirtualBoardProcess> board_;
};

TEST_P(WriteE2E, EachValueReachesTheBoard) {
  ASSERT_NO_FATAL_FAILURE(Start("127.0.8.1"));
  EXPECT_EQ(Write({"outputstate", "13", "1"}), "0");
  EXPECT_EQ(host_.LastError(), "0");
  EXPECT_EQ(Write({"analogWrite", "5", "200"}), "0");
  EXPECT_EQ(Write({"motorposition", "Servo", "1000", "9"}), "0");
  EXPECT_EQ(Write({"eeprom", "text", "10", "5", "hello"}), "0");
  // Two values of two bytes each at address 20: -2 as FFFE and 300 as 012C, checked by
  // EepromHex(20, 4).
  EXPECT_EQ(Write({"eeprom", "number", "20", "2", "-2", "300"}), "0");
  EXPECT_EQ(Write({"iic", "", "72", "2", "1", "255"}), "0");
  // SPI values in hex, octal and decimal: 0x1F, 017 and 9 go out as 1F 0F 09, after pin 10 as 0A.
  EXPECT_EQ(Write({"spi", "10", "0x1F;017;9"}), "0");
  // A comma decimal: 0,5 s becomes the 500 ms that the board's tone state shows.
  EXPECT_EQ(Write({"tone", "8", "440", "0,5"}), "0");
  SwitchOn("lcdEnabled");
  EXPECT_EQ(Write({"displaystring", "2", "Hi there"}), "0");
  SwitchOn("stepperEnabled");
  EXPECT_EQ(Write({"motorposition", "stepper", "-2"}), "0");

  // Thirteen "0," and the 1 for pin 13 make the first 27 characters.
  EXPECT_EQ(State("digitallevels").substr(0, 27), "0,0,0,0,0,0,0,0,0,0,0,0,0,1");
  EXPECT_EQ(State("pwmvalues"), "0,0,0,0,0,200,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(State("servopositions"), "0,0,0,0,0,0,0,0,0,1000,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(State("stepperposition"), "-2");
  EXPECT_EQ(State("lcdline2"), "Hi there");
  EXPECT_EQ(EepromHex(10, 5), "68656C6C6F");
  EXPECT_EQ(EepromHex(20, 4), "FFFE012C");
  EXPECT_EQ(State("tone"), "8,440,500");
  EXPECT_EQ(TimesReceived("03 06 48 01 FF 0D 0A"), 1);
  EXPECT_EQ(TimesReceived("03 07 0A 1F 0F 09 0D 0A"), 1);
}

TEST_P(WriteE2E, ASwitchedOffDisplayOrStepperGetsOnlyTheQuery) {
  ASSERT_NO_FATAL_FAILURE(Start("127.0.8.5"));
  EXPECT_EQ(Write({"displaystring", "1", "Hi"}), "?");
  EXPECT_EQ(host_.LastError(), "-26");
  EXPECT_EQ(host_.LastErrorMessage(), "You have to enable LCD to get access to this value");
  EXPECT_EQ(Write({"motorposition", "stepper", "5"}), "?");
  EXPECT_EQ(host_.LastError(), "-24");
  EXPECT_EQ(Write({"motorposition", "servo", "5", "3"}), "0") << "a servo needs no switch";

  // Each refused call sent only its switch query, once.
  EXPECT_EQ(TimesReceived("04 07 0D 0A"), 1);
  EXPECT_EQ(TimesReceived("04 09 0D 0A"), 1);
  EXPECT_EQ(TimesReceived("03 03 01 00 05 03 0D 0A"), 1);
  const auto& lines = board_->lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("<- 03", 0) == 0; }),
            1)
      << "no write but the servo's";
  EXPECT_EQ(State("lcdline1"), "");
  EXPECT_EQ(State("stepperposition"), "0");
}

TEST_P(WriteE2E, ADisplayReplyWithAnotherLineIsInvalid) {
  ASSERT_NO_FATAL_FAILURE(Start("127.0.8.6"));
  SwitchOn("lcdEnabled");
  ASSERT_TRUE(board_->Command("wrong-line on"));
  EXPECT_EQ(Write({"displaystring", "1", "Hi"}), "?");
  EXPECT_EQ(host_.LastError(), "-22");
  EXPECT_EQ(host_.LastErrorMessage(), "Invalid response from Arduino");
  EXPECT_EQ(TimesReceived("03 04 01 48 69 00 0D 0A"), 1);
  EXPECT_TRUE(Printed("-> 03 04 02 0D 0A"));
}

TEST_P(WriteE2E, A700ByteBlockGoesInPiecesAndIsStoredWhole) {
  ASSERT_NO_FATAL_FAILURE(Start("127.0.8.7"));
  std::string block;
  // 700 printable characters, '!' (33) through 'z' (122), repeating every 90.
  for (int i = 0; i < 700; ++i) block += static_cast<char>('!' + i % 90);
  EXPECT_EQ(Write({"eeprom", "text", "0", "700", block}), "0");

  // One byte past the block is read too; it stays FF, so nothing was written beyond 700.
  EXPECT_EQ(EepromHex(0, 701), testing::HexOf(block) + "FF");
  const auto& lines = board_->lines();
  // The block went out as 13 write frames.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("<- 03 05", 0) == 0; }),
            13);

  // Over TCP the first 200 bytes; a whole 700-byte reply over TCP is read in
  // whole_replies_e2e_test.cpp.
  const std::string size = GetParam() == Link::kSerial ? "700" : "200";
  EXPECT_EQ(host_.Call("Arduino_Read", {id_, "eeprom", "text", "0", size}),
            block.substr(0, std::stoul(size)));
}

INSTANTIATE_TEST_SUITE_P(Links, WriteE2E, ::testing::Values(Link::kSerial, Link::kTcp),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace pinwright
