// Arduino_Write through the stand-in host, with the plug-in's manager on a
// scripted serial board in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_codes.h"
#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using test::Bytes;

// The frame the handler sends before a display write to ask whether the display is on; Answer
// replies with lcdFlag as its third byte.
const Bytes kLcdQuery = {0x04, 0x07, 0x0D, 0x0A, 0x00};
const Bytes kStepperQuery = {0x04, 0x09, 0x0D, 0x0A, 0x00};

class WriteHandler : public test::HandlerTest<> {
 protected:
  // Connects COM3 first, then clears the recorded writes so that each test's expectations see only
  // its own frames.
  WriteHandler() : HandlerTest(0x3177E) {
    EXPECT_EQ(Call({"COM3"}, Arduino_Connect), "0");
    board_.writes.clear();
    board_.onWrite = [this](const Bytes& command) { Answer(command); };
  }
  // A board whose display and stepper are switched as the test says; it
  // repeats every write (a display write with its line).
  void Answer(const Bytes& command) {
    if (command == kLcdQuery) return board_.Arrive({0x04, 0x07, lcdFlag, 0x0D, 0x0A});
    if (command == kStepperQuery) return board_.Arrive({0x04, 0x09, stepperFlag, 0x0D, 0x0A});
    // Only write commands (first byte 0x03, at least two bytes) are answered and counted below;
    // any other frame gets no reply.
    if (command.size() < 2 || command[0] != 0x03) return;
    // writeCount starts at 0 and is raised before the test, so failWriteNumber 0 never matches;
    // with 2, the second write command is answered 'E'.
    if (failWriteNumber == ++writeCount) return board_.Arrive({'E', 0x00, 0x0D, 0x0A});
    // A display write is echoed with displayEcho as its line; every other write is echoed with
    // just its command byte.
    if (command[1] == 0x04) return board_.Arrive({0x03, 0x04, displayEcho, 0x0D, 0x0A});
    board_.Arrive({0x03, command[1], 0x0D, 0x0A});
  }

  // Arduino_Write by default, so tests pass only the parameters.
  std::string Call(const std::vector<std::string>& parameters,
                   HostFunctionHandler handler = Arduino_Write) {
    return HandlerTest::Call(handler, parameters);
  }

  // 1 reports the display as on; 0 gives the "enable LCD" error and 2 an unparseable reply.
  uint8_t lcdFlag = 1;
  uint8_t stepperFlag = 1;
  // Matches the line "2" the display tests write to; any other value makes the echo disagree.
  uint8_t displayEcho = 2;
  int failWriteNumber = 0;  // the write command (from 1) answered 'E'
  // Counts write commands only; reset by a test before it reuses failWriteNumber in a second call.
  int writeCount = 0;
};

TEST_F(WriteHandler, RefusalsBeforeAnyBoardWorkInTheirOrder) {
  const struct {
    std::vector<std::string> parameters;
    const char* message;
  } cases[] = {
      {{"COM3"}, "Wrong Parameter"},
      {{"", "nosuchvalue", "1"}, "Wrong Parameter"},
      {{"COM3", "steppercontinuously", "1", "2"}, "Wrong Parameter"},
      {{"", "outputstate", "13", "1"}, "connectionID cannot be empty string"},
      {{"COM5", "outputstate", "13", "1"}, "Device is not connected"},
      {{"COM3", "outputstate", "13"}, "Wrong Parameter"},
      {{"COM3", "displaystring"}, "Wrong Parameter"},
      {{"COM3", "motorposition"}, "Wrong Parameter"},
      {{"COM3", "motorposition", "dc", "10", "9"}, "Wrong Parameter"},
      {{"COM3", "analogwrite", "4", "10"}, "Wrong Parameter"},
      {{"COM3", "eeprom", "text", "699", "2", "ab"}, "Wrong Parameter"},
  };
  for (const auto& c : cases) {
    // Labels each case by its subcommand, or by nothing for the one-parameter case.
    SCOPED_TRACE(c.parameters.size() > 1 ? c.parameters[1] : "");
    EXPECT_EQ(Call(c.parameters), "?");
    ExpectLastError("-50", c.message);
  }
  // No refusal reaches the board, not even the not-connected one.
  EXPECT_TRUE(board_.writes.empty());
}

TEST_F(WriteHandler, OutputStateInAnyLetterCaseToTheFirstBoard) {
  // "-1" picks the first connected board, and parameters after the state are ignored.
  EXPECT_EQ(Call({"-1", "OutputState", "13", "1", "ignored", "too"}), "0");
  ExpectLastError("0", "No error");
  // Pin 13 travels as the byte 0x0D, followed by state 1 and the line end.
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{{0x03, 0x01, 0x0D, 0x01, 0x0D, 0x0A}}));
}

TEST_F(WriteHandler, DisplayWritesAskWhetherTheDisplayIsOn) {
  EXPECT_EQ(Call({"COM3", "displaystring", "2", "Hi"}), "0");
  EXPECT_EQ(board_.writes,
            (std::vector<Bytes>{kLcdQuery, {0x03, 0x04, 0x02, 'H', 'i', 0x00, 0x0D, 0x0A}}));

  board_.writes.clear();
  // The query is sent before the text is checked, so a missing text is refused after it.
  EXPECT_EQ(Call({"COM3", "displaystring", "2"}), "?");
  ExpectLastError("-50", "Wrong Parameter");
  EXPECT_EQ(board_.writes, std::vector<Bytes>{kLcdQuery}) << "the query, then the missing text";

  board_.writes.clear();
  lcdFlag = 0;
  EXPECT_EQ(Call({"COM3", "displaystring", "2", "Hi"}), "?");
  ExpectLastError("-26", "You have to enable LCD to get access to this value");
  EXPECT_EQ(board_.writes, std::vector<Bytes>{kLcdQuery});

  lcdFlag = 2;
  EXPECT_EQ(Call({"COM3", "displaystring", "2", "Hi"}), "?");
  ExpectLastError("-26", "Could not parse response from Arduino");
}

TEST_F(WriteHandler, ADisplayReplyWithoutItsLineIsInvalid) {
  // The reply becomes 03 04 0D 0D 0A, which has no line byte before its line end.
  displayEcho = 0x0D;
  EXPECT_EQ(Call({"COM3", "displaystring", "2", "Hi"}), "?");
  ExpectLastError("-22", "Invalid response from Arduino");
}

TEST_F(WriteHandler, OnlyAStepperPositionAsksForTheStepper) {
  EXPECT_EQ(Call({"COM3", "motorposition", "SERVO", "1000", "9"}), "0");
  // A servo position asks nothing first: 1000 is sent as 0x03 0xE8, then pin 9.
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{{0x03, 0x03, 0x01, 0x03, 0xE8, 0x09, 0x0D, 0x0A}}));

  board_.writes.clear();
  EXPECT_EQ(Call({"COM3", "motorposition", "Stepper", "-2"}), "0");
  // -2 is sent as the 16-bit two's complement 0xFF 0xFE, with no pin.
  EXPECT_EQ(board_.writes,
            (std::vector<Bytes>{kStepperQuery, {0x03, 0x03, 0x02, 0xFF, 0xFE, 0x0D, 0x0A}}));

  board_.writes.clear();
  stepperFlag = 0;
  EXPECT_EQ(Call({"COM3", "motorposition", "stepper", "-2"}), "?");
  ExpectLastError("-24", "You have to enable stepper to get access to this value");
  EXPECT_EQ(board_.writes, std::vector<Bytes>{kStepperQuery});
}

TEST_F(WriteHandler, AnEepromBlockStopsAtThePieceThatFails) {
  const std::string text(120, 'x');
  EXPECT_EQ(Call({"COM3", "eeprom", "text", "10", "120", text}), "0");
  ASSERT_EQ(board_.writes.size(), 3U);
  // 120 bytes take three writes; the third piece starts 108 bytes in, at address 118.
  EXPECT_EQ(board_.writes[2][3], 10 + 108);

  board_.writes.clear();
  writeCount = 0;
  // The second piece is answered 'E', so the third is never sent.
  failWriteNumber = 2;
  EXPECT_EQ(Call({"COM3", "eeprom", "text", "10", "120", text}), "?");
  ExpectLastError("-22", "Invalid response from Arduino");
  EXPECT_EQ(board_.writes.size(), 2U);
}

TEST_F(WriteHandler, AFailedExchangeShowsTheTablesText) {
  // With no replies at all, the write times out and is sent once more before failing.
  board_.onWrite = nullptr;
  EXPECT_EQ(Call({"COM3", "tone", "8", "440", "0,5"}), "?");
  ExpectLastError("-8", "Serial port couldn't be opened");
  EXPECT_EQ(board_.writes.size(), 2U) << "sent, and sent once more";
}

}  // namespace
}  // namespace pinwright
