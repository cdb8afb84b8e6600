// A reply cut short, then a pause, then the answer: where the bytes stopped
// is what tells the answer from the reply in front of it. Also the forms a
// board really sends that cost the answer, gave a wrong value, or waited out
// the bounds, each with the outcome it must have: an answer that has plainly
// ended is judged as soon as the bytes stop.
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
const Case& kSet = test::kLcdEnabledSet;
const Case& kWrite = test::kOutputWrite;
const Case& kInputRead = test::kInputRead;
const Case& kEepromNumber = test::kEepromNumber;
const Case& kEepromText3 = test::kEepromText3;
const Case& kIicRead = test::kIicRead;

using CutReply = test::PausedBoard;

// The late reply cut short claims the answer's bytes; the pause behind it
// and the answer ending with the last byte received say otherwise.
struct CutFront {
  const char* name;
  Bytes front;
  const Case& c;
};

const CutFront kCutFronts[] = {
    {"an input read cut after its opcode pair, its layout filled by the answer",
     {0x02, 0x01},
     kQuery},
    {"a wifi name without its 00, the answer's CR LF would end it", {0x04, 0x13}, kWrite},
    {"an lcd setting whose layout holds the answer's CR LF", {0x04, 0x06}, kInputRead},
    {"a wifi name cut inside its text, the answer's 00 would end it",
     Joined({0x04, 0x13}, Text("ho")), kQuery},
    {"an SSID echo cut inside its text, the answer's CR LF would end it",
     Joined({0x05, 0x07, 0x00}, Text("ho")), kSet},
    {"a stepper setting whose layout the answer fills with its CR LF", {0x04, 0x08}, kWrite},
    {"a pin setting whose layout the answer fills exactly", {0x04, 0x0A}, kWrite},
    {"a sensor read cut after its pin, the answer's CR LF would end it",
     {0x02, 0x02, 0x0E},
     kQuery},
    {"a board info cut short, the answer inside its layout", {0x04, 0x05, 0x01, 0x02}, kInputRead},
    {"an EEPROM reply cut inside its data",
     Joined({0x02, 0x03, 0x00, 0x00, 0x00, 0x10}, Text("ab")), kQuery},
};

TEST_P(CutReply, TheAnswerBehindAReplyCutShortAndAPause) {
  for (const CutFront& row : kCutFronts) {
    const Bytes answer = ReplyTo(row.c);
    const auto half = answer.begin() + static_cast<std::ptrdiff_t>(answer.size() / 2);
    const Script deliveries[] = {
        {{milliseconds(0), row.front}, {milliseconds(300), answer}},
        {{milliseconds(0), row.front},
         {milliseconds(300), Bytes(answer.begin(), half)},
         {milliseconds(0), Bytes(half, answer.end())}},
    };
    for (const Script& script : deliveries) {
      SCOPED_TRACE(std::string(row.c.name) + " after " + row.name + ", the answer in " +
                   std::to_string(script.size() - 1) + " pieces");
      ExpectOutcome(row.c, script, Answer(row.c));
    }
  }
}

const Bytes kQueryAnswer = ReplyTo(kQuery);

// A late EEPROM reply that fills the buffer without its line end, whose
// data begin like a whole firmware reply.
Bytes FullEepromReply() {
  Bytes reply = {0x02, 0x03, 0x00, 0x00, 0x07, 0xFA, 0x04,
                 0x01, 0x09, 0x09, 0x09, 0x09, 0x0D, 0x0A};
  reply.resize(6 + 2042, 0x78);
  return reply;
}

const Row kRows[] = {
    {"a firmware reply cut short at a CR LF inside its layout, then the answer in the same write",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), Joined({0x04, 0x01, 0x01, 0x00, 0x00, 0x0D, 0x0A}, kQueryAnswer)}},
     Answer(kQuery)},
    {"a board info holding a whole 1-byte EEPROM reply, a stop, then the answer",
     Links::kBoth,
     kEepromNumber,
     {{milliseconds(0), {0x04, 0x05, 0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0x41, 0x0D, 0x0A}},
      {milliseconds(100), ReplyTo(kEepromNumber)}},
     Answer(kEepromNumber)},
    {"a board info holding a firmware reply without its CR LF, a stop, then the answer",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x04, 0x05, 0x04, 0x01, 0x09, 0x09, 0x09, 0x09, 0x78, 0x79}},
      {milliseconds(100), kQueryAnswer}},
     Answer(kQuery)},
    // Its data hold a CR LF, and its own CR is in when the bytes stop: its
    // LF is on its way, and it is not cut short at the CR LF inside.
    {"a late MAC reply holding 0D 0A, a stop before its LF, then the error reply",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x04, 0x0E, 0xAE, 0x0D, 0x0A, 0x03, 0x06, 0x04, 0x0D}},
      {milliseconds(200), {0x0A, 0x45, 0x04}}},
     {kInvalidResponse, ""}},
    {"a late MAC reply holding 0D 0A, a stop before its LF, then the answer",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x04, 0x0E, 0xAE, 0x0D, 0x0A, 0x03, 0x06, 0x04, 0x0D}},
      {milliseconds(200), Joined({0x0A}, kQueryAnswer)}},
     Answer(kQuery)},
    {"a board info holding a firmware reply's layout, a stop, then the rest of its line",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x04, 0x05, 0x04, 0x01, 0x09, 0x09, 0x09, 0x09}},
      {milliseconds(100), Joined(Joined(Run(14, 0x78), {0x0D, 0x0A}), kQueryAnswer)}},
     Answer(kQuery)},
    {"a board info holding a whole firmware reply, 200 ms later the rest of its layout",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), {0x04, 0x05, 0x04, 0x01, 0x09, 0x09, 0x09, 0x09, 0x0D, 0x0A, 0x78, 0x79}},
      {milliseconds(200), Joined(Joined(Run(12, 0x7A), {0x0D, 0x0A}), kQueryAnswer)}},
     Answer(kQuery)},
    {"a late EEPROM reply filling the buffer, its data a firmware reply",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), FullEepromReply()}, {milliseconds(0), Joined({0x0D, 0x0A}, kQueryAnswer)}},
     Answer(kQuery)},
    {"a firmware reply cut short at a CR LF inside its layout, a stray byte, then the answer",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), Joined({0x04, 0x01, 0x01, 0x00, 0x00, 0x0D, 0x0A, 0xFF}, kQueryAnswer)}},
     Answer(kQuery)},
    {"an SSID echo of E x",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), Joined({0x05, 0x07, 0x00, 0x45, 0x78, 0x0D, 0x0A}, kQueryAnswer)}},
     Answer(kQuery)},
    {"E x and two LFs",
     Links::kBoth,
     kQuery,
     {{milliseconds(0), Joined({0x45, 0x78, 0x0A, 0x0A}, kQueryAnswer)}},
     Answer(kQuery)},
    {"a late firmware reply, then the error reply",
     Links::kSerial,
     kSet,
     {{milliseconds(0), {0x04, 0x01, 0x01, 0x02, 0x03, 0x0D, 0x0A, 0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, ""}},
    {"the start of an I2C reply filling the buffer with no line end, then the answer",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), Joined({0x02, 0x04}, Run(2046, 0x78))}, {milliseconds(0), kQueryAnswer}},
     Answer(kQuery)},
    {"its own reply filling the buffer with no line end",
     Links::kSerial,
     kIicRead,
     {{milliseconds(0), Joined({0x02, 0x04}, Run(2046, 0x78))}},
     {kReadFailed, ""}},
    {"noise, then the answer in pieces cut inside its header",
     Links::kSerial,
     kEepromNumber,
     {{milliseconds(0), {0x61, 0x62, 0x63, 0x64, 0xFF, 0xFF}},
      {milliseconds(0), {0x02, 0x03, 0x00}},
      {milliseconds(0), {0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x0D, 0x0A}}},
     Answer(kEepromNumber)},
    {"noise, a late input read with its CR apart from its LF, then the error reply",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x0A, 0x01, 0x0D}},
      {milliseconds(0), {0x0A, 0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, "", 1, true, milliseconds(200)}},
    // Over TCP the board that reported an error is asked once more, and
    // this one then says nothing.
    {"noise, a late input read with its CR apart from its LF, then the error reply",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), {0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x0A, 0x01, 0x0D}},
      {milliseconds(0), {0x0A, 0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, "", 2, false, milliseconds(5400)}},
    {"a stray byte, silence for the receive bound, the resend answered by the error reply",
     Links::kTcp,
     kQuery,
     {{milliseconds(0), {0xFF}}, {milliseconds(5000), {0x45, 0x00, 0x0D, 0x0A}}},
     {kInvalidResponse, "", 2, true, milliseconds(6400)}},
    // Answers that have plainly ended.
    {"the error reply without its CR LF",
     Links::kSerial,
     kQuery,
     {{milliseconds(0), {0x45, 0x00}}},
     {kInvalidResponse, ""}},
    {"an EEPROM header of this read claiming more than any reply",
     Links::kBoth,
     kEepromText3,
     {{milliseconds(0), {0x02, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0x61, 0x62, 0x63, 0x0D, 0x0A}}},
     {kInvalidResponse, kCouldNotParse, 1, true, milliseconds(1000)}},
};

TEST_P(CutReply, WhatABoardSends) {
  for (const Row& row : kRows) {
    if (!Runs(row.links)) continue;
    SCOPED_TRACE(std::string(row.c.name) + ": " + row.name);
    ExpectOutcome(row.c, row.script, row.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, CutReply, ::testing::Bool(), test::LinkName);

}  // namespace
}  // namespace pinwright
