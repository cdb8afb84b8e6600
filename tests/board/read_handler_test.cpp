// Arduino_Read through the stand-in host, with the plug-in's manager on a
// scripted board in virtual time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using test::Bytes;

class ReadHandler : public test::HandlerTest<> {
 protected:
  // Connects COM3 through the manager before each test and clears the writes it caused, so a
  // test's counts and byte checks see only the commands its own reads send.
  ReadHandler() : HandlerTest(0x4EAD) {
    Connection connection("COM3");
    EXPECT_EQ(manager_.Connect(connection), 0);
    board_.writes.clear();
  }
  // The board answers each command with `reply`: the command's first two
  // bytes and what follows them here, then CR LF.
  void Answer(const Bytes& data) {
    // The reply echoes the written command's first two bytes, so whichever read command goes out
    // is answered as its own.
    board_.onWrite = [this, data](const Bytes& written) {
      board_.Arrive(test::Framed({written[0], written[1]}, data));
    };
  }

  std::string Read(const std::vector<std::string>& parameters) {
    return Call(Arduino_Read, parameters);
  }
  // Code and message together, so one EXPECT_EQ checks both.
  std::pair<std::string, std::string> LastError() { return {LastErrorCode(), LastErrorMessage()}; }
};

using Error = std::pair<std::string, std::string>;

// A connection ID of "-1" still reaches the connected board, and the valueID's case does not
// matter. Worked values: temperature raw 0x03FF = 1023 gives 499.5 and voltage raw 0x00CD = 205
// gives 1.001955. In the last case, address 13 is 0x000D and count 2560 is 0x0A00, so 0D 0A falls
// across the address's low byte and the count's high byte and the command is cut there.
TEST_F(ReadHandler, ValuesFromTheBoard) {
  const struct {
    std::vector<std::string> parameters;
    Bytes replyData;
    Bytes sent;
    const char* answer;
  } cases[] = {
      {{"COM3", "InputState", "13"}, {0x0D, 0x01}, {0x02, 0x01, 0x0D, 0x0D, 0x0A}, "1"},
      {{"-1", "inputstate", "2"}, {0x02, 0xFF}, {0x02, 0x01, 0x02, 0x0D, 0x0A}, "-1"},
      {{"COM3", "SENSORRAWVALUE", "a1"}, {0x0F, 0x01, 0x00}, {0x02, 0x02, 0x0F, 0x0D, 0x0A}, "256"},
      {{"COM3", "temperature", "a0"},
       {0x0E, 0x03, 0xFF},
       {0x02, 0x02, 0x0E, 0x0D, 0x0A},
       "499.500000"},
      {{"COM3", "voltage", "A0"}, {0x0E, 0x00, 0xCD}, {0x02, 0x02, 0x0E, 0x0D, 0x0A}, "1.001955"},
      {{"COM3", "eeprom", "TEXT", "0", "3"},
       {0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'},
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x03, 0x0D, 0x0A},
       "abc"},
      {{"COM3", "eeprom", "number", "4", "2"},
       {0x00, 0x04, 0x00, 0x02, 0xFF, 0xFE},
       {0x02, 0x03, 0x00, 0x04, 0x00, 0x02, 0x0D, 0x0A},
       "-2"},
      // Only the bytes before the first CR LF go out.
      {{"COM3", "eeprom", "text", "13", "2560"},
       {0x00, 0x0D, 0x00, 0x00},
       {0x02, 0x03, 0x00, 0x0D, 0x0A},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters[1] + " " + c.parameters[2]);
    Answer(c.replyData);
    // Cleared per case so that exactly one write, this read's command, is expected.
    board_.writes.clear();
    EXPECT_EQ(Read(c.parameters), c.answer);
    EXPECT_EQ(LastError(), Error("0", "No error"));
    ASSERT_EQ(board_.writes.size(), 1u);
    EXPECT_EQ(board_.writes[0], c.sent);
  }
}

// The address and register accept a 0x or 0X prefix, and 0X1f goes out as 0x1F. The command is
// still sent, but the answer is "?" with -4.
TEST_F(ReadHandler, IicAndSpiAreSentAndNotDecoded) {
  Answer({});
  board_.writes.clear();
  EXPECT_EQ(Read({"COM3", "iic", "0x48", "2", "0x00", "0X1f"}), "?");
  EXPECT_EQ(LastError(), Error("-4", "Not Implemented"));
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{{0x02, 0x04, 0x48, 0x02, 0x00, 0x1F, 0x0D, 0x0A}}));
  board_.writes.clear();
  EXPECT_EQ(Read({"COM3", "spi", "10", "1"}), "?");
  EXPECT_EQ(LastError(), Error("-4", "Not Implemented"));
  EXPECT_EQ(board_.writes, (std::vector<Bytes>{{0x02, 0x05, 0x0A, 0x01, 0x0D, 0x0A}}));
}

// The order of checks is parameter count, then empty ID, then unknown connection, then valueID,
// then that value's count and ranges. Each case fails one check after passing all earlier ones.
TEST_F(ReadHandler, ChecksComeInOrderAndSendNothing) {
  const struct {
    std::vector<std::string> parameters;
    Error error;
  } cases[] = {
      {{"COM3"}, {"-50", "Invalid parameter count"}},
      {{}, {"-50", "Invalid parameter count"}},
      {{"", "nonsense"}, {"-50", "connectionID cannot be empty string"}},
      {{"COM9", "nonsense"}, {"-20", "Device is not connected"}},
      {{"COM3", "nonsense"}, {"-50", "Selected valueID is not supported"}},
      {{"COM3", "inputstate"}, {"-50", "Invalid parameter count"}},
      {{"COM3", "inputstate", "14"}, {"-50", "pinNumber has to be number between 2 and 13"}},
      {{"COM3", "eeprom", "number", "701", "3"},
       {"-50", "size of data for type number can be only 1, 2, 4, or 8"}},
      {{"COM3", "spi", "11", "1"}, {"-50", "CS has to be number between 2 and 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.second);
    EXPECT_EQ(Read(c.parameters), "?");
    EXPECT_EQ(LastError(), c.error);
  }
  // No failing check got as far as writing to the board.
  EXPECT_TRUE(board_.writes.empty());
}

// No onWrite is set, so the board never answers.
TEST_F(ReadHandler, AFailedExchangeAnswersItsOwnCodeAndText) {
  // Silent: two writes, then the serial time-out.
  EXPECT_EQ(Read({"COM3", "temperature", "A0"}), "?");
  // The two writes are the command and its one resend.
  EXPECT_EQ(LastError(), Error("-8", "Serial port couldn't be opened"));
  EXPECT_EQ(board_.writes.size(), 2u);

  // A count that runs past the bytes that came.
  Answer({0x00, 0x00, 0x00, 0x10, 'a', 'b'});
  // The count 0x0010 asks for 16 bytes, but only 2 followed.
  EXPECT_EQ(Read({"COM3", "eeprom", "text", "0", "16"}), "?");
  EXPECT_EQ(LastError(), Error("-22", "Could not parse response from Arduino"));

  // A reply that starts with 'E' also ends as -22.
  board_.onWrite = [this](const Bytes&) { board_.Arrive({'E', 0x00, 0x0D, 0x0A}); };
  EXPECT_EQ(Read({"COM3", "inputstate", "5"}), "?");
  EXPECT_EQ(LastError().first, "-22");
}

TEST_F(ReadHandler, OverTcpTheBoardsValueComesBack) {
  Connection tcp("127.0.6.2");
  ASSERT_EQ(manager_.Connect(tcp), 0);
  // Over TCP the reply is scripted as the first receive's bytes instead of answering a write.
  board_.receives = {{0, {0x02, 0x01, 0x05, 0x01, 0x0D, 0x0A}}};
  EXPECT_EQ(Read({"127.0.6.2", "inputstate", "5"}), "1");
}

// The host fails each of its calls in turn: the handler never throws, leaves
// no host object behind, and answers either the value or -50 with the
// message of the parameter it could not read.
TEST_F(ReadHandler, AHostThatFailsGetsASoundAnswer) {
  Answer({0x0D, 0x01});
  const std::vector<std::string> parameters = {"COM3", "inputstate", "13"};
  // Reset before the clean run, so CallCount counts only this read's host calls and sets how many
  // calls the loop fails in turn.
  fmwrapper::Reset();
  ASSERT_EQ(Read(parameters), "1");
  const uint64_t calls = fmwrapper::CallCount();
  std::set<std::string> messages;
  for (uint64_t n = 1; n <= calls; ++n) {
    for (const int32_t code : {1, 2}) {
      SCOPED_TRACE("call " + std::to_string(n) + ", host error " + std::to_string(code));
      fmwrapper::Reset();
      fmwrapper::Params params(parameters);
      fmwrapper::Result result;
      fmwrapper::FailCall(n, code);
      // The handler reports success to the host even when a host call fails.
      EXPECT_EQ(Arduino_Read(5, env_.get(), params.get(), result.get()), 0);
      // With params and result still alive the count must be 2, so any more is an object the
      // handler left unreleased.
      EXPECT_EQ(fmwrapper::LiveObjects(), 2) << "host objects left behind";
      // Clears the scheduled failure so that reading back the result and the last error goes
      // through.
      fmwrapper::Reset();
      const std::string answer = result.Text();
      const Error error = LastError();
      // A failure that did not change the outcome leaves the correct value.
      if (answer == "1") continue;
      if (!result.IsSet()) continue;  // the failure fell on setting the result
      EXPECT_EQ(answer, "?");
      EXPECT_EQ(error.first, "-50");
      messages.insert(error.second);
    }
  }
  const std::set<std::string> sound = {"Wrong Parameter", "connectionID cannot be empty string",
                                       "pinNumber has to be number"};
  for (const std::string& message : messages) EXPECT_EQ(sound.count(message), 1u) << message;
  // The pin parameter's read must have been failed at least once.
  EXPECT_EQ(messages.count("pinNumber has to be number"), 1u);
}

}  // namespace
}  // namespace pinwright
