// Arduino_Set through the stand-in host, with the plug-in's manager on a
// scripted board in virtual time: the order of its checks, what it asks the
// board first, and exactly which frames go out.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board/board_codes.h"
#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;

// The display-enabled query that Set writes before a row that needs the display on or off. The
// written frame carries the trailing 00.
const Bytes kLcdQuery = {0x04, 0x07, 0x0D, 0x0A, 0x00};
// The same query for the stepper's enabled state.
const Bytes kStepperQuery = {0x04, 0x09, 0x0D, 0x0A, 0x00};

// A board that answers the display, stepper and pin-mode queries from its
// state and repeats every set command; `corruptSet` changes the last value
// byte of its set replies.
struct ScriptedBoard {
  // Sent back as the third byte of the 04 07 reply; values other than 0 and 1 serve as replies
  // that cannot be parsed.
  uint8_t lcdEnabled = 0;
  uint8_t stepperEnabled = 0;
  // Mode byte per pin 0..19, indexed by pin number; 1 is the none mode.
  std::array<uint8_t, 20> pinModes{};
  bool corruptSet = false;
  // When false, set frames get no reply, so the handler runs out its wait.
  bool answersSets = true;

  ScriptedBoard() { pinModes.fill(1); }

  // Replies to one written frame, matched on its first two bytes; a frame of under four bytes, or
  // one nothing matches, gets no reply.
  std::vector<Bytes> Answer(const Bytes& frame) const {
    if (frame.size() < 4) return {};
    if (frame[0] == 0x04 && frame[1] == 0x07) return {{0x04, 0x07, lcdEnabled, 0x0D, 0x0A}};
    if (frame[0] == 0x04 && frame[1] == 0x09) return {{0x04, 0x09, stepperEnabled, 0x0D, 0x0A}};
    if (frame[0] == 0x04 && frame[1] == 0x0A) {
      // The reply repeats the pin byte and then gives that pin's mode. at() throws for a pin past
      // 19 rather than reading out of range.
      return {{0x04, 0x0A, frame[2], pinModes.at(frame[2]), 0x0D, 0x0A}};
    }
    if (frame[0] == 0x05 && answersSets) {
      Bytes echo = frame;
      // Set frames end in the last value byte followed by CR LF, so size - 3 is that last value
      // byte; e.g. 05 03 03 0D 0A flips index 2.
      if (corruptSet) echo[echo.size() - 3] ^= 0x01;
      return {echo};
    }
    return {};
  }
};

class SetHandler : public test::HandlerTest<> {
 protected:
  SetHandler() : HandlerTest(0x5E7) {
    // Each written frame is answered at once by queueing the board's replies, so the handler's
    // next read finds them.
    board_.onWrite = [&](const Bytes& written) {
      for (const Bytes& reply : boardState_.Answer(written)) board_.Arrive(reply);
    };
  }
  std::string Set(const std::vector<std::string>& parameters) {
    return Call(Arduino_Set, parameters);
  }
  // Opens COM3 and forgets the handshake, so `writes` holds Set's frames.
  void ConnectSerial() {
    // Wrapped in ASSERT so a failed connect stops the test before any Set runs.
    ASSERT_EQ(Call(Arduino_Connect, {"COM3"}), "0");
    // Clears what the connect wrote and any reply it left queued, so a leftover cannot be read as
    // Set's answer.
    board_.writes.clear();
    board_.writeBeforeRead.clear();
    board_.queued.clear();
  }

  ScriptedBoard boardState_;
};

TEST_F(SetHandler, CountSelectorAndConnectionAreCheckedInThatOrder) {
  // One parameter is too few, so this is refused before the selector is looked at.
  EXPECT_EQ(Set({"cursoron"}), "?");
  ExpectLastError("-50", "Wrong Parameter");
  EXPECT_EQ(Set({"nonsense", "1"}), "?") << "no board is open, yet the selector is told first";
  ExpectLastError("-50", "Wrong Parameter");
  EXPECT_EQ(Set({"inlinedocumentation", "On"}), "?");
  ExpectLastError("-50", "Wrong Parameter");
  // A known selector and value, but no open board.
  EXPECT_EQ(Set({"lantype", "wifi"}), "?");
  ExpectLastError("-50", "Device is not connected");
  EXPECT_TRUE(board_.log.empty());

  ConnectSerial();
  // An empty connectionID names no board; it does not fall back to the open one.
  EXPECT_EQ(Set({"lantype", "wifi", ""}), "?");
  ExpectLastError("-50", "Device is not connected");
  EXPECT_EQ(Set({"lantype", "wifi", "COM5"}), "?");
  ExpectLastError("-50", "Device is not connected");
  EXPECT_TRUE(board_.writes.empty());
  // Selectors match in any case. The frame is 05, lantype's 03, then wifi's 03, then CR LF.
  EXPECT_EQ(Set({"LanType", "wifi"}), "wifi") << "two parameters: the first open board";
  ExpectLastError("0", "No error");
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{{0x05, 0x03, 0x03, 0x0D, 0x0A}}));
}

// One row of the table below: the board state to show, the expected result, code and message, and
// the exact frames that must go out.
struct PreconditionCase {
  const char* name;
  std::vector<std::string> parameters;  // after what: value, connectionID, index
  uint8_t lcdEnabled;
  uint8_t stepperEnabled;
  std::string result;
  std::string code;
  std::string message;
  std::vector<Bytes> writes;
};

TEST_F(SetHandler, EachRowAsksWhatItNeedsAndSendsOnlyWhenAllowed) {
  const std::string lcdOff = "You have to disenable LCD to get access to this value";
  const std::string lcdOn = "You have to enable LCD to get access to this value";
  const std::string stepperOff = "You have to disenable stepper to get access to this value";
  const std::string stepperOn = "You have to enable stepper to get access to this value";
  // Codes by precondition: -26 needs the display on, -27 needs it off, -24 needs the stepper on
  // and -25 needs it off. Each refused row writes only its query.
  const PreconditionCase cases[] = {
      {"cursoron", {"1", "COM3"}, 0, 0, "?", "-26", lcdOn, {kLcdQuery}},
      {"cursoron",
       {"1", "COM3"},
       1,
       0,
       "1",
       "0",
       "No error",
       {kLcdQuery, {0x05, 0x01, 0x01, 0x0D, 0x0A}}},
      {"CursorBlink", {"0", "COM3"}, 0, 0, "?", "-26", lcdOn, {kLcdQuery}},
      {"lcdsetting", {"", "COM3"}, 1, 0, "?", "-27", lcdOff, {kLcdQuery}},
      {"lcdsetting",
       {"rs=7;e=8;d4=9;d5=10;d6=11;d7=12", "COM3"},
       0,
       0,
       "rs=7;e=8;d4=9;d5=10;d6=11;d7=12",
       "0",
       "No error",
       {kLcdQuery, {0x05, 0x0A, 7, 8, 9, 10, 11, 12, 0x0D, 0x0A}}},
      {"steppersetting",
       {"in1=2;in2=3;in3=4;in4=5", "COM3"},
       0,
       1,
       "?",
       "-25",
       stepperOff,
       {kStepperQuery}},
      {"steppersetting",
       {"in1=2;in2=3;in3=4;in4=5", "COM3"},
       0,
       0,
       "in1=2;in2=3;in3=4;in4=5",
       "0",
       "No error",
       {kStepperQuery, {0x05, 0x0C, 2, 3, 4, 5, 0x0D, 0x0A}}},
      {"steppervelocity", {"1000", "COM3"}, 0, 0, "?", "-24", stepperOn, {kStepperQuery}},
      {"steppervelocity",
       {"1000", "COM3"},
       0,
       1,
       "1000",
       "0",
       "No error",
       {kStepperQuery, {0x05, 0x0F, 0x03, 0xE8, 0x0D, 0x0A}}},
      {"stepperacceleration", {"5", "COM3"}, 0, 0, "?", "-24", stepperOn, {kStepperQuery}},
      {"steppermaxvelocity", {"5", "COM3"}, 0, 0, "?", "-24", stepperOn, {kStepperQuery}},
      {"stepperengaged", {"1", "COM3"}, 0, 0, "?", "-24", stepperOn, {kStepperQuery}},
      {"steppermode", {"run", "COM3"}, 0, 0, "?", "-24", stepperOn, {kStepperQuery}},
      {"steppermode",
       {"run", "COM3"},
       0,
       1,
       "run",
       "0",
       "No error",
       {kStepperQuery, {0x05, 0x13, 0x02, 0x0D, 0x0A}}},
      // The value is checked after the board has been asked.
      {"steppervelocity", {"abc", "COM3"}, 0, 1, "?", "-50", "Wrong Parameter", {kStepperQuery}},
      // No board check: sent at once, or refused with nothing sent.
      {"lcdenabled", {"1", "COM3"}, 0, 0, "1", "0", "No error", {{0x05, 0x0B, 0x01, 0x0D, 0x0A}}},
      {"stepperenabled",
       {"0", "COM3"},
       0,
       1,
       "0",
       "0",
       "No error",
       {{0x05, 0x0D, 0x00, 0x0D, 0x0A}}},
      {"ethernetip",
       {"192.168.1.20", "COM3"},
       0,
       0,
       "192.168.1.20",
       "0",
       "No error",
       {{0x05, 0x04, 0xC0, 0xA8, 0x01, 0x14, 0x0D, 0x0A}}},
      {"lantype", {"Ethernet", "COM3"}, 0, 0, "?", "-50", "Wrong Parameter", {}},
      {"wifissid", {"", "COM3"}, 0, 0, "", "0", "No error", {{0x05, 0x07, 0x00, 0x00, 0x0D, 0x0A}}},
  };
  ConnectSerial();
  for (const PreconditionCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.parameters[0]);
    // The board state is set before the call, because Set reads it through the query it writes.
    boardState_.lcdEnabled = c.lcdEnabled;
    boardState_.stepperEnabled = c.stepperEnabled;
    // Cleared per row, so each row compares only its own frames.
    board_.writes.clear();
    std::vector<std::string> parameters = {c.name};
    parameters.insert(parameters.end(), c.parameters.begin(), c.parameters.end());
    EXPECT_EQ(Set(parameters), c.result);
    ExpectLastError(c.code, c.message);
    EXPECT_EQ(board_.writes, c.writes);
  }
}

TEST_F(SetHandler, APinChangesModeOnlyWhileNothingElseUsesIt) {
  // The query for pin 13 (0x0D), followed by CR LF 00.
  const Bytes pin13Query = {0x04, 0x0A, 0x0D, 0x0D, 0x0A, 0x00};
  ConnectSerial();
  boardState_.pinModes[13] = 2;  // digitalInput
  EXPECT_EQ(Set({"pinsetting", "DigitalOutput", "COM3", "13"}), "DigitalOutput")
      << "the value as written, not lower-cased";
  ExpectLastError("0", "No error");
  // The set frame after the query: selector 0x0E, pin 13, mode 03.
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{pin13Query, {0x05, 0x0E, 0x0D, 0x03, 0x0D, 0x0A}}));

  for (const uint8_t busy : {7, 8, 12}) {  // lcd, stepper, internalPullup
    SCOPED_TRACE(int{busy});
    boardState_.pinModes[13] = busy;
    board_.writes.clear();
    EXPECT_EQ(Set({"pinsetting", "none", "COM3", "13"}), "?");
    ExpectLastError("-28", "This pin is used by another arduino board");
    EXPECT_EQ(board_.writes, (std::vector<Bytes>{pin13Query}));
  }

  boardState_.pinModes[13] = 1;
  board_.writes.clear();
  // The pin index is missing.
  EXPECT_EQ(Set({"pinsetting", "none", "COM3"}), "?");
  ExpectLastError("-50", "Wrong Parameter");
  // Pin 20 is refused before any query, so nothing is written.
  EXPECT_EQ(Set({"pinsetting", "none", "COM3", "20"}), "?");
  ExpectLastError("-50", "Invalid pin number");
  EXPECT_TRUE(board_.writes.empty());

  // Pin 4 is queried, and only then is analog output refused for it.
  EXPECT_EQ(Set({"pinsetting", "analogoutput", "COM3", "4"}), "?");
  ExpectLastError("-50", "Wrong Parameter");
  EXPECT_EQ(board_.writes.size(), 1U) << "the pin was asked for, the mode then refused";

  // A mode byte the plug-in cannot name fails the query itself.
  boardState_.pinModes[13] = 0;
  EXPECT_EQ(Set({"pinsetting", "none", "COM3", "13"}), "?");
  ExpectLastError("-22", "unknown");
}

TEST_F(SetHandler, AFailedQueryRefusesWithTheRowsCodeExceptForTheStepperPins) {
  ConnectSerial();
  // 2 is neither 0 nor 1, so every precondition query fails to parse.
  boardState_.lcdEnabled = 2;
  boardState_.stepperEnabled = 2;
  const std::string unparsed = "Could not parse response from Arduino";
  EXPECT_EQ(Set({"cursoron", "1"}), "?");
  ExpectLastError("-26", unparsed);
  EXPECT_EQ(Set({"lcdsetting", ""}), "?");
  ExpectLastError("-27", unparsed);
  EXPECT_EQ(Set({"steppervelocity", "1"}), "?");
  ExpectLastError("-24", unparsed);
  // Refused with -22 where a stepper that is on would give -25.
  EXPECT_EQ(Set({"steppersetting", "in1=2;in2=3;in3=4;in4=5"}), "?");
  ExpectLastError("-22", unparsed);
  // Every frame written starts with 04, so only queries went out and no set frame was sent.
  for (const Bytes& written : board_.writes) EXPECT_EQ(written[0], 0x04);
}

TEST_F(SetHandler, AReplyThatDiffersInOneValueByteIsAnInvalidResponse) {
  ConnectSerial();
  boardState_.corruptSet = true;
  // The echo comes back with 0xBC flipped to 0xBD, so the reply no longer matches the frame that
  // was sent.
  EXPECT_EQ(Set({"ethernetmac", "12:34:56:78:9a:BC"}), "?");
  ExpectLastError("-22", "Invalid response from Arduino");
}

TEST_F(SetHandler, LanTypeWaitsLongerForItsReplyThanAnyOtherSetting) {
  ConnectSerial();
  boardState_.answersSets = false;
  // Starts the clock at 0, so the time after the call is what the call took.
  clock_.now = milliseconds(0);
  EXPECT_EQ(Set({"lantype", "ethernet"}), "?");
  ExpectLastError("-8", "Serial port couldn't be opened");
  EXPECT_EQ(clock_.now, milliseconds(35400));
  // The frame is sent again once 302 polls pass without a reply.
  EXPECT_EQ(board_.writes.size(), 2U) << "sent once more after 302 polls";
  EXPECT_EQ(board_.writeBeforeRead.back() - board_.writeBeforeRead.front(), 302);

  clock_.now = milliseconds(0);
  EXPECT_EQ(Set({"ethernetip", "10.0.0.2"}), "?");
  EXPECT_EQ(clock_.now, milliseconds(7400));

  // A board that restarts its network for 25 s still answers in time.
  board_.writes.clear();
  // arrivals is keyed by read count: the reply shows up 250 reads from now, which the test expects
  // at 25000 ms, before the 302-poll resend, so one write suffices.
  board_.arrivals[board_.reads + 250] = {0x05, 0x03, 0x02, 0x0D, 0x0A};
  clock_.now = milliseconds(0);
  EXPECT_EQ(Set({"lantype", "ethernet"}), "ethernet");
  EXPECT_EQ(clock_.now, milliseconds(25000));
  EXPECT_EQ(board_.writes.size(), 1U);
}

TEST_F(SetHandler, OverTcpTheSameFramesGoOut) {
  ASSERT_EQ(Call(Arduino_Connect, {"127.0.7.1"}), "0");
  // Replies are handed out in order: the display query's answer (enabled), then the echo of the
  // cursorblink set.
  board_.receives = {{0, {0x04, 0x07, 0x01, 0x0D, 0x0A}}, {0, {0x05, 0x02, 0x01, 0x0D, 0x0A}}};
  EXPECT_EQ(Set({"cursorblink", "1", "127.0.7.1"}), "1");
  ExpectLastError("0", "No error");
  EXPECT_EQ(board_.sent, (std::vector<Bytes>{kLcdQuery, {0x05, 0x02, 0x01, 0x0D, 0x0A}}));

  board_.sent.clear();
  // The reply carries 'x' where the sent frame holds the password, so it does not match.
  board_.receives = {{0, {0x05, 0x08, 0x00, 'x', 0x00, 0x0D, 0x0A}}};
  EXPECT_EQ(Set({"wifipassword", "s3cret", "127.0.7.1"}), "?");
  ExpectLastError("-22", "Invalid response from Arduino");
  // Text frames are laid out as in the text encoder: a 00 lead byte, the text, a 00 terminator,
  // then CR LF.
  EXPECT_EQ(
      board_.sent,
      (std::vector<Bytes>{{0x05, 0x08, 0x00, 's', '3', 'c', 'r', 'e', 't', 0x00, 0x0D, 0x0A}}));
}

}  // namespace
}  // namespace pinwright
