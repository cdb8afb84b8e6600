// Arduino_Get's board selectors and the scan for boards through the
// stand-in host, with the plug-in's manager on a scripted board in virtual
// time.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "functions/get_board_query.h"
#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Bytes;

// A query as the handler writes it: 0x04, the query code, CR LF and a trailing zero, five bytes in
// all; the scan's greeting, {0x04, 0x01, CR, LF}, lacks the trailing zero and is one byte shorter.
Bytes QueryOf(uint8_t code) { return {0x04, code, 0x0D, 0x0A, 0x00}; }
// The board's reply to query `code`: 0x04 and the code, then `data`, then CR LF; for code 0x01
// with four data bytes that is 8 bytes.
Bytes Answer(uint8_t code, const Bytes& data) { return test::Framed({0x04, code}, data); }

class GetHandler : public test::HandlerTest<> {
 protected:
  GetHandler() : HandlerTest(0x6E7) {
    // A board that answers every query it knows, over both links.
    board_.onWrite = [this](const Bytes& written) { Respond(written, true); };
  }
  // Answers one write as the board would. A six-byte pin query (0x04, 0x0A, pin, CR LF, 0) gets
  // the pin echoed back with setting 0x03. Any other query gets its body from answers_, or an
  // empty body when the code has none, as query 0xFF does. A serial reply waits in the input queue
  // for the next read; a TCP reply becomes the next scripted receive, so it must be pushed before
  // the call that reads it.
  void Respond(const Bytes& written, bool serial) {
    // Shorter writes and writes without the 0x04 head get no reply at all, which leaves the
    // exchange waiting.
    if (written.size() < 2 || written[0] != 0x04) return;
    Bytes reply;
    if (written[1] == 0x0A && written.size() == 6) {
      reply = Answer(0x0A, {written[2], 0x03});
    } else if (const auto found = answers_.find(written[1]); found != answers_.end()) {
      reply = Answer(written[1], found->second);
    } else {
      reply = Answer(written[1], {});
    }
    if (serial) {
      board_.Arrive(reply);
    } else {
      board_.receives.push_back({0, reply});
    }
  }
  // A failed ASSERT_EQ here ends only this helper; the test itself goes on.
  void Connect(const std::string& id) {
    Connection connection(id);
    ASSERT_EQ(manager_.Connect(connection), 0);
  }
  // Writes to the serial board, then what was sent over TCP, since the
  // last call.
  std::vector<Bytes> Sent() {
    // Serial writes come first and TCP sends after them, whatever order they were made in;
    // clearing both lets the next check see only the next call's traffic.
    std::vector<Bytes> all = board_.writes;
    all.insert(all.end(), board_.sent.begin(), board_.sent.end());
    board_.writes.clear();
    board_.sent.clear();
    return all;
  }

  std::string Call(const std::vector<std::string>& parameters) {
    return HandlerTest::Call(Arduino_Get, parameters);
  }
  // Code and message joined by a space, for example "0 No error".
  std::string LastError() { return LastErrorCode() + " " + LastErrorMessage(); }

  std::map<uint8_t, Bytes> answers_ = {
      {0x01, {0x01, 0x00, 0x00, 0x10}},
      {0x02, {0x02}},
      {0x03, {0xC0, 0xA8, 0x01, 0xB1}},
      {0x05, Bytes(20, 0x01)},
      {0x06, {0x0C, 0x0B, 0x05, 0x04, 0x03, 0x02}},
      {0x07, {0x00}},
      {0x08, {0x08, 0x09, 0x0A, 0x0B}},
      {0x09, {0x00}},
      {0x0E, {0xDE, 0xAD, 0xBE, 0xEF, 0xFE, 0xED}},
      {0x0F, {0x64, 0x00}},
      {0x10, {0x32, 0x00}},
      {0x11, {0xE8, 0x03}},
      {0x12, {0x02}},
      {0x13, {'h', 'o', 'm', 'e', 0x00}},
  };
};

// Rows -1 through 23 are tried, so rows on both sides of the table and the gaps inside it, such as
// 16 and 20, must all give -1.
TEST_F(GetHandler, SelectorRowsAndTheirQueryCodes) {
  const std::map<int32_t, int32_t> expected = {{3, 1},   {4, 2},   {5, 3},   {10, 14}, {11, 5},
                                               {12, 6},  {13, 7},  {14, 8},  {15, 9},  {17, 15},
                                               {18, 16}, {19, 17}, {21, 18}, {22, 19}};
  for (int32_t row = -1; row < 24; ++row) {
    const auto found = expected.find(row);
    EXPECT_EQ(QueryCodeForGetSelector(row), found == expected.end() ? -1 : found->second) << row;
  }
}

TEST_F(GetHandler, EveryBoardSelectorOverSerialAndTcp) {
  std::string boardInfo;
  // boardInfo's 20 body bytes, all 0x01, read as one line per pin: digital pins 0 to 13, then a0
  // to a5, each line ending in CR.
  for (int pin = 0; pin < 14; ++pin) boardInfo += "pin " + std::to_string(pin) + ": none\r";
  for (int pin = 0; pin < 6; ++pin) boardInfo += "pin a" + std::to_string(pin) + ": none\r";
  const struct {
    const char* selector;
    uint8_t code;
    std::string result;
  } cases[] = {
      {"firmwareVersion", 0x01, "1.0.0.16"},
      {"lanType", 0x02, "ethernet"},
      {"ethernet", 0x03, "192.168.1.177"},
      {"ethernetMac", 0x0E, "DE:AD:BE:EF:FE:ED"},
      {"boardInfo", 0x05, boardInfo},
      {"lcdSetting", 0x06, "RS=12;E=11;D4=5;D5=4;D6=3;D7=2"},
      {"lcdEnabled", 0x07, "0"},
      {"stepperSetting", 0x08, "IN1=8;IN2=9;IN3=10;IN4=11"},
      {"stepperEnabled", 0x09, "0"},
      {"stepperMode", 0x12, "run"},
      {"WIFI", 0x13, "home"},
  };
  Connect("COM3");
  Connect("127.0.5.2");
  board_.onWrite = [this](const Bytes& written) { Respond(written, true); };
  // Drops the traffic the connects made, so each case sees only its own query.
  Sent();
  for (const char* id : {"COM3", "127.0.5.2"}) {
    const bool serial = std::string(id) == "COM3";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(id) + " " + c.selector);
      // The fake calls onWrite only for serial writes, so over TCP the reply is scripted before
      // the call sends its query.
      if (!serial) Respond(QueryOf(c.code), false);
      EXPECT_EQ(Call({c.selector, id}), c.result);
      EXPECT_EQ(LastError(), "0 No error");
      // Exactly one query per selector, on whichever link the id names.
      EXPECT_EQ(Sent(), std::vector<Bytes>{QueryOf(c.code)});
    }
  }
}

// These selectors map to no query code, yet the handler still sends query 0xFF, and the call fails
// with -4 after the board answers it with an empty body.
TEST_F(GetHandler, SelectorsWithoutAQuerySendFFAndAreNotImplemented) {
  Connect("COM3");
  Sent();
  for (const char* selector : {"ethernetSubnetMask", "wifiSettings", "wifiSSID", "wifiPassword"}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(Call({selector}), "?");
    EXPECT_EQ(LastError(), "-4 Not Implemented");
    EXPECT_EQ(Sent(), std::vector<Bytes>{QueryOf(0xFF)});
  }
}

TEST_F(GetHandler, ConnectionAndCountRules) {
  // Before any connect there is no board to fall back on.
  EXPECT_EQ(Call({"firmwareVersion"}), "?");
  EXPECT_EQ(LastError(), "-20 Device is not connected");
  Connect("COM3");
  Connect("127.0.5.2");
  Sent();
  EXPECT_EQ(Call({"firmwareVersion"}), "1.0.0.16") << "the first open board";
  EXPECT_EQ(Sent(), std::vector<Bytes>{QueryOf(0x01)});
  // An id of -1 also picks the first open board.
  EXPECT_EQ(Call({"firmwareVersion", "-1"}), "1.0.0.16");
  EXPECT_EQ(Call({"firmwareVersion", "COM4"}), "?");
  EXPECT_EQ(LastError(), "-20 Device is not connected");
  EXPECT_EQ(Call({"firmwareVersion", "COM3", "x"}), "?");
  EXPECT_EQ(LastError(), "-50 Invalid parameters count");
  EXPECT_EQ(Call({"lanType", "COM3", "x", "y"}), "?");
  EXPECT_EQ(LastError(), "-50 Invalid parameters count");
  // The calls above may have written; clearing here lets the last check see only what stepperSpeed
  // writes.
  Sent();
  EXPECT_EQ(Call({"stepperSpeed", "COM3", "x"}), "?");
  EXPECT_EQ(LastError(), "-50 Invalid parameters count");
  // The count is refused before the stepper check, so not even query 0x09 goes out.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(GetHandler, StepperNumbersNeedTheStepperOn) {
  Connect("COM3");
  Sent();
  // With 0x09 answering 0x00, each stepper value is refused after the stepper check alone, and its
  // own query never goes out.
  for (const char* selector : {"stepperSpeed", "stepperAcceleration", "stepperMaxSpeed"}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(Call({selector, "COM3"}), "?");
    EXPECT_EQ(LastError(), "-24 You have to enable stepper to get access to this value");
    EXPECT_EQ(Sent(), std::vector<Bytes>{QueryOf(0x09)});
  }
  // Stepper on: the check passes, and the value's own query follows it.
  answers_[0x09] = {0x01};
  const struct {
    const char* selector;
    uint8_t code;
    const char* result;
  } cases[] = {{"stepperSpeed", 0x0F, "100"},
               {"stepperAcceleration", 0x10, "50"},
               {"stepperMaxSpeed", 0x11, "1000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Call({c.selector, "COM3"}), c.result);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{QueryOf(0x09), QueryOf(c.code)}));
  }
  // A stepper check that fails reports -24 with the check's own text.
  answers_[0x09] = {0x07};
  // No id: the first open board, COM3.
  EXPECT_EQ(Call({"stepperSpeed"}), "?");
  EXPECT_EQ(LastError(), "-24 Could not parse response from Arduino");
  EXPECT_EQ(Sent(), std::vector<Bytes>{QueryOf(0x09)});
}

TEST_F(GetHandler, PinSetting) {
  // With no board open, the connection is judged before the pin text.
  EXPECT_EQ(Call({"pinSetting", "COM3", "A0"}), "?");
  EXPECT_EQ(LastError(), "-20 Device is not connected");
  Connect("COM3");
  Sent();
  EXPECT_EQ(Call({"pinSetting", "COM3", "A0"}), "digitalOutput");
  // A0 goes out as pin 0x0E, right after digital pin 13, which goes out as 0x0D.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x04, 0x0A, 0x0E, 0x0D, 0x0A, 0x00}}));
  // The selector matches without regard to case, and -1 picks the first open board.
  EXPECT_EQ(Call({"pinsetting", "-1", "13"}), "digitalOutput");
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x04, 0x0A, 0x0D, 0x0D, 0x0A, 0x00}}));
  const struct {
    std::vector<std::string> parameters;
    const char* lastError;
  } refused[] = {
      {{"pinSetting", "COM3"}, "-50 Invalid parameters count"},
      {{"pinSetting"}, "-50 Invalid parameters count"},
      {{"pinSetting", "COM3", "A0", "x"}, "-50 Invalid parameters count"},
      {{"pinSetting", "COM3", "20"}, "-50 Invalid pin number"},
      {{"pinSetting", "COM3", "x"}, "-50 Invalid pin number"},
      {{"pinSetting", "COM9", "x"}, "-20 Device is not connected"},
  };
  // The COM9 row shows that the connection is checked before the pin; pin 20 lies past a5 and is
  // refused.
  for (const auto& c : refused) {
    EXPECT_EQ(Call(c.parameters), "?");
    EXPECT_EQ(LastError(), c.lastError);
  }
  // None of the refused calls wrote anything to the board.
  EXPECT_TRUE(Sent().empty());
}

// A silent board times out (-8) and a wrong layout keeps its decoder's text.
TEST_F(GetHandler, FailedExchangesKeepTheirCodesAndTexts) {
  Connect("COM3");
  // 0x09 is neither a lan type nor a stepper mode; the two decoders fail under the same -22 but
  // keep their own texts.
  answers_[0x02] = {0x09};
  EXPECT_EQ(Call({"lanType"}), "?");
  EXPECT_EQ(LastError(), "-22 Could not parse response from Arduino");
  answers_[0x12] = {0x09};
  EXPECT_EQ(Call({"stepperMode"}), "?");
  EXPECT_EQ(LastError(), "-22 Invalid response from Arduino");
  // Without onWrite nothing answers, so the exchange fails with -8 and the text that goes with it.
  board_.onWrite = nullptr;
  EXPECT_EQ(Call({"ethernet"}), "?");
  EXPECT_EQ(LastError(), "-8 Serial port couldn't be opened");
}

class BoardScan : public GetHandler {
 protected:
  // Every listed port fails to open, which leaves COM3 and COM7 as the ports where the scripted
  // board can answer.
  BoardScan() {
    for (const char* port : {"COM1", "COM2", "COM4", "COM5", "COM6", "COM8", "COM9"}) {
      board_.openFailures[port] = kSerialOpenFailed;
    }
  }
  // Handles the scripted board handed out.
  int Opens() const { return static_cast<int>(board_.nextHandle - 10); }
};

TEST_F(BoardScan, ListsThePortsWhereABoardAnswersAndClosesEach) {
  // Found ports are joined by CR. Each opened port is closed again, and the manager is left
  // holding neither a connection nor a known device.
  EXPECT_EQ(Call({"availableBoards"}), "COM3\rCOM7");
  EXPECT_EQ(LastError(), "0 No error");
  EXPECT_EQ(Opens(), 2);
  EXPECT_EQ(board_.Count("close "), 2);
  EXPECT_TRUE(manager_.openConnections.empty());
  EXPECT_TRUE(manager_.knownDevices.empty());
  // The greeting, then the firmware query, to each port.
  EXPECT_EQ(Sent(),
            (std::vector<Bytes>{
                {0x04, 0x01, 0x0D, 0x0A}, QueryOf(0x01), {0x04, 0x01, 0x0D, 0x0A}, QueryOf(0x01)}));
  // The greeting's answer is 0x04, 0x01, four firmware bytes and CR LF: 8 bytes in one read. The
  // seven failed opens add no virtual time, so the clock ends at 2 x (2000 + 100 + 100) ms.
  EXPECT_EQ(board_.readMaxes[0], 8u) << "one read of the greeting's answer";
  // 2 s to open, 100 ms after the greeting, one poll: per board.
  EXPECT_EQ(clock_.now, milliseconds(2 * 2200));
}

TEST_F(BoardScan, NoBoardGivesTheEmptyTextAsASuccess) {
  board_.openFailures["COM3"] = board_.openFailures["COM7"] = kSerialOpenFailed;
  // A -21 is recorded first, so the "0 No error" check below shows that the empty scan answers as
  // a success; the extra parameters are ignored.
  SetFunctionResult(-21, "", fmwrapper::Result().get(), env_.get());
  EXPECT_EQ(Call({"availableBoards", "ignored", "ignored", "ignored"}), "");
  EXPECT_EQ(LastError(), "0 No error");
}

TEST_F(BoardScan, APortThatDoesNotAnswerIsClosedAndSkipped) {
  board_.onWrite = [this](const Bytes& written) {
    if (board_.Count("open ") <= 3) return;  // COM3 opens third: it stays silent
    Respond(written, true);
  };
  // The silent COM3 is left out of the list but still closed, so the close count stays 2.
  EXPECT_EQ(Call({"availableBoards"}), "COM7");
  EXPECT_EQ(board_.Count("close "), 2);
}

TEST_F(BoardScan, AFailureInTheMiddleOfAProbeStillClosesThePort) {
  board_.onWrite = [](const Bytes& written) {
    // Only five-byte writes throw: the four-byte greeting goes through, then the firmware query
    // fails.
    if (written.size() == 5) throw std::bad_alloc();
  };
  // The exception ends the whole scan with -50 after the first port it opened, and that port is
  // still closed.
  EXPECT_EQ(Call({"availableBoards"}), "?");
  EXPECT_EQ(LastError(), "-50 Wrong Parameter");
  EXPECT_EQ(Opens(), 1);
  EXPECT_EQ(board_.Count("close "), 1);
}

}  // namespace
}  // namespace pinwright
