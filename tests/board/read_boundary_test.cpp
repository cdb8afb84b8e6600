// Between any two reads that brought bytes (serial polls, TCP receives) the
// board may have paused for any time, or reset: a reply that such a place
// lies inside may have been cut there, and the answer may begin there. A
// pause too short for a poll to come back empty, or for a receive to wait
// past its own 100 ms, must not cost the answer nor send the command twice;
// and the data of a reply that came whole are never read as an answer.
#include <string>
#include <vector>

#include "board/protocol/frame.h"
#include "paused_board_fixture.h"

namespace pinwright {
namespace {

using std::chrono::milliseconds;
using test::Answer;
using test::Bytes;
using test::Case;
using test::Joined;
using test::Links;
using test::Outcome;
using test::ReplyTo;
using test::Row;
using test::Run;
using test::Script;
using test::Text;

const Case& kQuery = test::kFirmwareQuery;
const Case& kWrite = test::kOutputWrite;
const Case& kInputRead = test::kInputRead;
const Case& kEepromText3 = test::kEepromText3;

using ReadBoundary = test::PausedBoard;

const Bytes kQueryAnswer = ReplyTo(kQuery);
// A whole late board info whose last bytes are a whole firmware reply.
const Bytes kBoardInfo =
    Joined(Joined({0x04, 0x05}, Run(14, 0x78)), {0x04, 0x01, 0x09, 0x09, 0x09, 0x09, 0x0D, 0x0A});
const Bytes kOwnOversizedHeader = {0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF,
                                   0x61, 0x62, 0x63, 0x0D, 0x0A};

// A late reply cut short, then the answer after a pause of any length: on a
// serial line in the next poll or after polls that bring nothing, over TCP
// in a receive of its own however long it waited.
struct CutThenAnswer {
  const char* name;
  Bytes front;
  const Case& c;
};

const CutThenAnswer kCutThenAnswer[] = {
    {"a wifi name cut inside its text", Joined({0x04, 0x13}, Text("ho")), kWrite},
    {"an input read cut after its opcode pair", {0x02, 0x01}, kQuery},
    {"a display-pin reply cut after its opcode pair", {0x04, 0x06}, kInputRead},
};

TEST_P(ReadBoundary, TheAnswerThatBeginsAReadAfterAPauseOfAnyLength) {
  for (const CutThenAnswer& row : kCutThenAnswer) {
    for (const int pause : {0, 10, 20, 50, 90, 120, 150, 190, 250}) {
      SCOPED_TRACE(std::string(row.c.name) + " after " + row.name + ", a pause of " +
                   std::to_string(pause) + " ms");
      ExpectOutcome(row.c, {{milliseconds(0), row.front}, {milliseconds(pause), ReplyTo(row.c)}},
                    Answer(row.c));
    }
  }
}

const Bytes kCutInput = {0x02, 0x01};
// The rest of that input read, as a line of its own after the pause.
const Bytes kInputRest = {0x0D, 0x01, 0x0D, 0x0A};
const milliseconds kStop{300};

const Row kRows[] = {
    {"board info whole behind the rest of a cut reply: its last bytes are no answer",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), kCutInput},
      {kStop, kInputRest},
      {kStop, kBoardInfo},
      {kStop, kQueryAnswer}},
     Answer(kQuery)},
    {"board info whole behind a whole pin setting",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), {0x04, 0x0A, 0x0D, 0x01, 0x0D, 0x0A}},
      {kStop, kBoardInfo},
      {kStop, kQueryAnswer}},
     Answer(kQuery)},
    {"board info in two pieces 10 ms apart",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), Bytes(kBoardInfo.begin(), kBoardInfo.begin() + 11)},
      {milliseconds(10), Bytes(kBoardInfo.begin() + 11, kBoardInfo.end())},
      {kStop, kQueryAnswer}},
     Answer(kQuery)},
    // The first gathering's last read begins where, in the second, board
    // info's own firmware reply begins.
    {"a cut reply, silence past the receive bound, board info and the answer to the resend",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), kCutInput},
      {kStop, Joined(kInputRest, Run(10, 0x78))},
      {kStop, {0x78}},
      {milliseconds(5000), kBoardInfo},
      {kStop, kQueryAnswer}},
     {kNoError, "1.0.0.16", 2}},
    {"the buffer filled by noise and a cut reply, then the answer in two reads",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), Joined(Run(2046, 0x78), kCutInput)},
      {kStop, {0x04, 0x01, 0x01, 0x00}},
      {milliseconds(0), {0x00, 0x10, 0x0D, 0x0A}}},
     Answer(kQuery)},
    {"a place older than the oldest byte kept",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), kCutInput},
      {kStop, Joined(kInputRest, Run(1500, 0x78))},
      {milliseconds(0), Run(1500, 0x78)},
      {kStop, kQueryAnswer}},
     Answer(kQuery)},
    {"the answer across a stop of its own, behind a cut reply",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), kCutInput},
      {kStop, {0x04, 0x01, 0x02, 0x01, 0x00}},
      {kStop, {0x00, 0x0D, 0x0A}}},
     {kNoError, "2.1.0.0"}},
    {"an oversized header at another address, then the answer",
     Links::kBoth,
     kEepromText3,
     {{milliseconds(0), {0x02, 0x03, 0x00, 0x01, 0xFF, 0xFF, 0x61, 0x62, 0x63, 0x0D, 0x0A}},
      {kStop, {0x02, 0x03, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63, 0x0D, 0x0A}}},
     {kNoError, "abc"}},
    // Answers that have plainly ended, behind a stop inside a cut reply.
    {"a write answered by a query reply holding its answer, then the error reply",
     Links::kSerial,
     kWrite,
     {{milliseconds(0), {0x04, 0x03, 0x01, 0x0D, 0x0A}}, {kStop, {0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, ""}},
    {"a write answered by a query reply holding its answer, then the error reply",
     Links::kTcp,
     kWrite,
     {{milliseconds(0), {0x04, 0x03, 0x01, 0x0D, 0x0A}}, {kStop, {0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, "", 2, false, milliseconds(6500)}},
    {"a cut reply, then the error reply",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), kCutInput}, {kStop, {0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, ""}},
    {"a cut reply, then the error reply",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), kCutInput}, {kStop, {0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, "", 2, false, milliseconds(6500)}},
    {"a cut reply, then the error reply without its line end",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), kCutInput}, {kStop, {0x45, 0x00}}},
     {kInvalidResponse, ""}},
    {"the error reply whose LF never comes",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x45, 0x00, 0x0D}}},
     {kInvalidResponse, ""}},
    {"a cut reply, then the error reply whose LF never comes",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), kCutInput}, {kStop, {0x45, 0x00, 0x0D}}},
     {kInvalidResponse, ""}},
    {"a cut reply, then this read's own header claiming more than any reply",
     Links::kBoth,
     kEepromText3,
     {{milliseconds(0), kCutInput}, {kStop, kOwnOversizedHeader}},
     {kInvalidResponse, kCouldNotParse, 1, true, milliseconds(1000)}},
    {"this read's own oversized header again, 2 KB behind the first",
     Links::kBoth,
     kEepromText3,
     {{milliseconds(0), Joined({0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF}, Run(2042, 0x78))},
      {milliseconds(0), kOwnOversizedHeader}},
     {kInvalidResponse, kCouldNotParse, 1, true, milliseconds(1000)}},
};

TEST_P(ReadBoundary, WhatABoardSends) {
  for (const Row& row : kRows) {
    if (!Runs(row.links)) continue;
    SCOPED_TRACE(std::string(row.c.name) + ": " + row.name);
    ExpectOutcome(row.c, row.script, row.expected);
  }
}

// A late MAC reply whose data hold 0D 0A, stopped before its own line end,
// then the error reply: the same whatever line stands in front of it.
TEST_P(ReadBoundary, ALineInFrontChangesNothing) {
  if (OverTcp()) GTEST_SKIP() << "a serial board always ends its replies with CR LF";
  for (const char* line : {"ABC\r\n", "ABCD\r\n"}) {
    SCOPED_TRACE(line);
    ExpectOutcome(
        kQuery,
        {{milliseconds(0), Joined(Text(line), {0x04, 0x0E, 0xAE, 0x0D, 0x0A, 0x03, 0x06, 0x04})},
         {kStop, {0x0D, 0x0A, 0x45, 0x04}}},
        {kInvalidResponse, ""});
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ReadBoundary, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
