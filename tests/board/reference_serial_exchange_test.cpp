// The reference exchange the stream test compares with, held to the serial
// exchange as the board link was first laid out: its waits, its one resend,
// and a buffer that each read overwrites from its start.
#include "reference_serial_exchange.h"

#include <gtest/gtest.h>

#include "board/board_codes.h"

namespace pinwright::test {
namespace {

using Why = ReferenceEnd::Why;

const Bytes kQuery = {0x04, 0x01, 0x0D, 0x0A, 0x00};
const Bytes kAnswer = {0x04, 0x01, 0x01, 0x00, 0x00, 0x10, 0x0D, 0x0A};

struct Case {
  const char* name;
  std::map<int, Bytes> arrivals;
  Why why;
  int poll;
  size_t sends;
  int32_t code;
};

const Case kCases[] = {
    {"nothing comes: 22 polls, the resend, 51 more",
     {},
     Why::kWaitsRanOut,
     73,
     2,
     kNoCompleteReply},
    {"the answer alone in one read, behind noise read before",
     {{1, {0xFF, 0xFF}}, {4, kAnswer}},
     Why::kAnswers,
     4,
     1,
     kNoError},
    {"the answer in two reads: the first ends it",
     {{1, {0x04, 0x01, 0x01}}, {2, {0x00, 0x00, 0x10, 0x0D, 0x0A}}},
     Why::kAnswers,
     1,
     1,
     kReadFailed},
    {"the error reply with its line end",
     {{3, {'E', 0x00, 0x0D, 0x0A}}},
     Why::kErrorByte,
     3,
     1,
     kNoError},
    {"the error reply without it", {{3, {'E', 0x00}}}, Why::kErrorByte, 3, 1, kNoCompleteReply},
    {"a status line that begins with E",
     {{2, {'E', 'R', 'R', 0x0D, 0x0A}}},
     Why::kErrorByte,
     2,
     1,
     kNoError},
    {"one byte over an earlier read's second: the buffer is not cleared",
     {{1, {0x05, 0x01, 0x07}}, {2, {0x04}}},
     Why::kAnswers,
     2,
     1,
     kReadFailed},
};

TEST(ReferenceSerialExchange, EndsAsTheFirstLayoutOfTheLinkSays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ReferenceEnd end = RunReferenceSerialExchange(kQuery, c.arrivals);
    EXPECT_EQ(end.why, c.why);
    EXPECT_EQ(end.poll, c.poll);
    EXPECT_EQ(end.sends, c.sends);
    EXPECT_EQ(end.code, c.code);
  }
}

}  // namespace
}  // namespace pinwright::test
