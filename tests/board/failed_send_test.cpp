// A TCP send that fails, through every handler that speaks to a board: the
// call fails with the transport's own text, and nothing goes out but the
// frame that failed (a setting whose check could not be asked is never sent).
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "board/board_codes.h"
#include "functions/handlers.h"
#include "handler_fixture.h"

namespace pinwright {
namespace {

using test::Bytes;

constexpr char kBoard[] = "127.0.5.90";

// What a failed send makes of an exchange, however often it is tried: -1
// with the transport's text for the command itself; a check that had to ask
// the board first answers its own code with that text.
constexpr char kFailedSendCode[] = "-1";
constexpr char kFailedSendText[] = "ERROR writing to socket";

struct FailedSendCase {
  const char* name;
  HostFunctionHandler handler;
  std::vector<std::string> parameters;
  std::array<uint8_t, 2> frame;  // opcode and code of the only frame sent
  const char* code;
};

void PrintTo(const FailedSendCase& c, std::ostream* out) { *out << c.name; }

class FailedSend : public test::HandlerTest<::testing::TestWithParam<FailedSendCase>> {
 protected:
  FailedSend() : HandlerTest(0xFA11) {}
};

TEST_P(FailedSend, FailsWithTheTransportsTextAndSendsNothingElse) {
  const FailedSendCase& c = GetParam();
  Connection board(kBoard);
  ASSERT_EQ(manager_.Connect(board), 0);
  board_.sendResults.assign(16, kTcpFailure);

  EXPECT_EQ(Call(c.handler, c.parameters), "?");
  ExpectLastError(c.code, kFailedSendText);
  // Sent, and sent once more on a new link; then given up.
  ASSERT_EQ(board_.sent.size(), 2u);
  for (const Bytes& frame : board_.sent) {
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ((std::array<uint8_t, 2>{frame[0], frame[1]}), c.frame);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryBoardHandler, FailedSend,
    ::testing::Values(
        FailedSendCase{
            "Get", Arduino_Get, {"firmwareVersion", kBoard}, {0x04, 0x01}, kFailedSendCode},
        FailedSendCase{
            "GetStepperCheck", Arduino_Get, {"stepperSpeed", kBoard}, {0x04, 0x09}, "-24"},
        FailedSendCase{
            "Set", Arduino_Set, {"ethernetIP", "10.0.0.2", kBoard}, {0x05, 0x04}, kFailedSendCode},
        FailedSendCase{
            "SetDisplayCheck", Arduino_Set, {"cursorOn", "1", kBoard}, {0x04, 0x07}, "-26"},
        FailedSendCase{"Write",
                       Arduino_Write,
                       {kBoard, "outputState", "13", "1"},
                       {0x03, 0x01},
                       kFailedSendCode},
        FailedSendCase{"WriteDisplayCheck",
                       Arduino_Write,
                       {kBoard, "displayString", "1", "Hi"},
                       {0x04, 0x07},
                       "-26"},
        FailedSendCase{
            "Read", Arduino_Read, {kBoard, "inputState", "5"}, {0x02, 0x01}, kFailedSendCode}),
    [](const ::testing::TestParamInfo<FailedSendCase>& row) { return row.param.name; });

}  // namespace
}  // namespace pinwright
