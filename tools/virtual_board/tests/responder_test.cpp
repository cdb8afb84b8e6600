// The board's answers, byte for byte, to what the plug-in sends: each row
// feeds a fresh board one stream of commands and compares every reply.
#include "responder.h"

#include <gtest/gtest.h>

#include "board_process.h"
#include "frame_reader.h"
#include "hex_text.h"
#include "row_name.h"

namespace pinwright::vboard {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::RowName;

// Splits the commands with a FrameReader, as on the wire, answers each frame with Respond and
// joins the replies; the reboot flag is dropped. The state outlives the call, so a set in one call
// changes what a later query answers.
Bytes Exchange(BoardState& state, const Bytes& commands) {
  FrameReader reader;
  reader.Feed(commands.data(), commands.size());
  Bytes replies;
  while (auto frame = reader.Next()) {
    const Reply reply = Respond(*frame, state);
    replies.insert(replies.end(), reply.bytes.begin(), reply.bytes.end());
  }
  return replies;
}

// what names the row, also as its test name through RowName; commands and replies are hex pairs,
// compared whole.
struct Row {
  const char* what;
  const char* commands;
  const char* replies;
};

// Lets gtest print a failing row as its command bytes rather than the struct's raw memory.
void PrintTo(const Row& row, std::ostream* out) { *out << row.commands; }

// The board-info reply of a fresh board: 04 05, then 01 for each of kPinCount pins, then CR LF, so
// pin p's mode sits at byte 2 + p.
const std::string kBlankBoardInfo = "04 05" + [] {
  std::string modes;
  for (int pin = 0; pin < kPinCount; ++pin) modes += " 01";
  return modes;
}() + " 0D 0A";

// 45 00 0D 0A is the error reply. A row with several commands shows an earlier set changing a
// later query's answer. Every query but the handshake row ends with its 00.
const Row kRows[] = {
    // Queries, and the connect-time handshake without its 00.
    {"handshake", "04 01 0D 0A", "04 01 01 00 00 10 0D 0A"},
    {"firmware version", "04 01 0D 0A 00", "04 01 01 00 00 10 0D 0A"},
    {"lan type", "04 02 0D 0A 00", "04 02 01 0D 0A"},
    {"ethernet address", "04 03 0D 0A 00", "04 03 C0 A8 01 B1 0D 0A"},
    {"code 4 is the subnet mask", "04 04 0D 0A 00", "04 04 FF FF FF 00 0D 0A"},
    {"lcd pins", "04 06 0D 0A 00", "04 06 0C 0B 05 04 03 02 0D 0A"},
    {"lcd switched off", "04 07 0D 0A 00", "04 07 00 0D 0A"},
    {"stepper pins", "04 08 0D 0A 00", "04 08 08 09 0A 0B 0D 0A"},
    {"stepper switched off", "04 09 0D 0A 00", "04 09 00 0D 0A"},
    {"pin setting of pin 13", "04 0A 0D 0D 0A 00", "04 0A 0D 01 0D 0A"},
    {"pin setting of no pin", "04 0A 14 0D 0A 00", "45 00 0D 0A"},
    {"mac address", "04 0E 0D 0A 00", "04 0E DE AD BE EF FE ED 0D 0A"},
    {"stepper numbers are little-endian", "04 0F 0D 0A 00 04 10 0D 0A 00 04 11 0D 0A 00",
     "04 0F 64 00 0D 0A 04 10 32 00 0D 0A 04 11 E8 03 0D 0A"},
    {"stepper mode", "04 12 0D 0A 00", "04 12 01 0D 0A"},
    {"empty wifi text", "04 13 0D 0A 00", "04 13 00 0D 0A"},
    {"codes without meaning echo",
     "04 00 0D 0A 00 04 0B 0D 0A 00 04 0C 0D 0A 00 04 14 0D 0A 00 04 FF 0D 0A 00",
     "04 00 0D 0A 04 0B 0D 0A 04 0C 0D 0A 04 14 0D 0A 04 FF 0D 0A"},

    // Reads.
    {"input state", "02 01 0D 0D 0A", "02 01 0D 00 0D 0A"},
    {"analog reading", "02 02 0E 0D 0A", "02 02 0E 00 00 0D 0A"},
    {"analog read of a digital pin", "02 02 05 0D 0A", "45 00 0D 0A"},
    {"blank eeprom", "02 03 00 0A 00 03 0D 0A", "02 03 00 00 00 03 FF FF FF 0D 0A"},
    {"empty eeprom read", "02 03 00 00 00 00 0D 0A", "02 03 00 00 00 00 0D 0A"},
    {"eeprom read past its end", "02 03 03 FF 00 02 0D 0A", "45 00 0D 0A"},
    {"eeprom read cut short by the plug-in", "02 03 00 0D 0A", "45 00 0D 0A"},
    {"iic and spi reads", "02 04 48 02 00 1F 0D 0A 02 05 0A 01 0D 0A", "02 04 0D 0A 02 05 0D 0A"},

    // Sets repeat every byte and change what later queries say.
    {"lcd switched on", "05 0B 01 0D 0A 04 07 0D 0A 00", "05 0B 01 0D 0A 04 07 01 0D 0A"},
    {"address holding CR LF", "05 04 0D 0A 0D 0A 0D 0A 04 03 0D 0A 00",
     "05 04 0D 0A 0D 0A 0D 0A 04 03 0D 0A 0D 0A 0D 0A"},
    {"wifi ssid holding CR LF", "05 07 00 68 6F 0D 0A 6D 65 00 0D 0A 04 13 0D 0A 00",
     "05 07 00 68 6F 0D 0A 6D 65 00 0D 0A 04 13 68 6F 0D 0A 6D 65 00 0D 0A"},
    {"empty wifi password", "05 08 00 00 0D 0A", "05 08 00 00 0D 0A"},
    {"stepper speed", "05 0F 03 E8 0D 0A 04 0F 0D 0A 00", "05 0F 03 E8 0D 0A 04 0F E8 03 0D 0A"},
    {"pin setting", "05 0E 0D 03 0D 0A 04 0A 0D 0D 0A 00", "05 0E 0D 03 0D 0A 04 0A 0D 03 0D 0A"},
    {"stepper mode run", "05 13 02 0D 0A 04 12 0D 0A 00", "05 13 02 0D 0A 04 12 02 0D 0A"},
    {"lan type out of range", "05 03 04 0D 0A 04 02 0D 0A 00", "45 00 0D 0A 04 02 01 0D 0A"},

    // Writes.
    {"output reads back", "03 01 0D 01 0D 0A 02 01 0D 0D 0A", "03 01 0D 0A 02 01 0D 01 0D 0A"},
    {"analog write", "03 02 03 FF 0D 0A", "03 02 0D 0A"},
    {"analog write on no pwm pin", "03 02 04 10 0D 0A", "45 00 0D 0A"},
    {"servo and stepper", "03 03 01 03 E8 09 0D 0A 03 03 02 FF FE 0D 0A",
     "03 03 0D 0A 03 03 0D 0A"},
    {"display line repeated", "03 04 02 48 69 00 0D 0A", "03 04 02 0D 0A"},
    {"display text holding CR LF", "03 04 01 0D 0A 00 0D 0A", "03 04 01 0D 0A"},
    {"display line 3", "03 04 03 48 00 0D 0A", "45 00 0D 0A"},
    {"eeprom round trip with CR LF in the data",
     "03 05 00 0A 00 03 0D 0A 41 0D 0A 02 03 00 0A 00 03 0D 0A",
     "03 05 0D 0A 02 03 00 00 00 03 0D 0A 41 0D 0A"},
    {"eeprom write past its end", "03 05 03 FF 00 02 41 42 0D 0A", "45 00 0D 0A"},
    {"iic and spi writes", "03 06 48 01 FF 0D 0A 03 07 0A 1F 0F 09 0D 0A",
     "03 06 0D 0A 03 07 0D 0A"},
    {"tone", "03 09 08 01 B8 01 F4 0D 0A", "03 09 0D 0A"},
    {"continuous stepper is no command", "03 08 0D 0A", "45 00 0D 0A"},

    {"reboot", "06 0D 0A", "06 0D 0A"},

    // What the board does not understand.
    {"unknown opcode", "07 01 0D 0A", "45 00 0D 0A"},
    {"unknown set code", "05 14 00 0D 0A", "45 00 0D 0A"},
    {"query with a stray argument", "04 01 05 0D 0A 04 02 0D 0A 00", "45 00 0D 0A 04 02 01 0D 0A"},
    {"bare line end", "0D 0A", "45 00 0D 0A"},
    {"stray 00 bytes between commands", "00 00 04 01 0D 0A 00 00 00 04 02 0D 0A 00",
     "04 01 01 00 00 10 0D 0A 04 02 01 0D 0A"},
};

class ResponderTable : public ::testing::TestWithParam<Row> {};

// A fresh BoardState for each row keeps one row's sets out of the next; comparing hex text makes a
// mismatch readable.
TEST_P(ResponderTable, RepliesByteForByte) {
  BoardState state;
  const Row& row = GetParam();
  EXPECT_EQ(HexBytes(Exchange(state, FromHex(row.commands))), HexBytes(FromHex(row.replies)))
      << row.what;
}

// RowName builds each test's name from what, e.g. "lcd switched on" becomes LcdSwitchedOn.
INSTANTIATE_TEST_SUITE_P(Commands, ResponderTable, ::testing::ValuesIn(kRows), RowName<Row>);

TEST(Responder, BoardInfoReportsTheModeOfEveryPin) {
  BoardState state;
  EXPECT_EQ(HexBytes(Exchange(state, FromHex("04 05 0D 0A 00"))),
            HexBytes(FromHex(kBlankBoardInfo)));
  // Set code 0E gives pin 0x13 (19) mode 04.
  Exchange(state, FromHex("05 0E 13 04 0D 0A"));
  // Byte 2 + 19 skips the 04 05 header to reach pin 19's mode.
  EXPECT_EQ(Exchange(state, FromHex("04 05 0D 0A 00"))[2 + 19], 0x04) << "A5 as analog input";
}

TEST(Responder, OnlyTheRebootCommandRestartsTheBoard) {
  BoardState state;
  // Only the exact frame 06 CR LF is flagged; 06 with an argument is not a reboot.
  EXPECT_TRUE(Respond(FromHex("06 0D 0A"), state).reboot);
  EXPECT_FALSE(Respond(FromHex("04 01 0D 0A"), state).reboot);
  EXPECT_FALSE(Respond(FromHex("06 01 0D 0A"), state).reboot);
}

TEST(Responder, WritesReachTheState) {
  BoardState state;
  Exchange(state, FromHex("03 02 05 80 0D 0A 03 03 01 00 5A 09 0D 0A 03 03 02 FF FE 0D 0A "
                          "03 04 01 48 69 00 0D 0A 03 09 08 01 B8 01 F4 0D 0A"));
  EXPECT_EQ(state.pwmValues[5], 0x80);
  EXPECT_EQ(state.servoPositions[9], 90);
  EXPECT_EQ(state.stepperPosition, -2);
  EXPECT_EQ(state.lcdLines[0], "Hi");
  ASSERT_TRUE(state.lastTone.has_value());
  EXPECT_EQ(state.lastTone->frequency, 440);
  EXPECT_EQ(state.lastTone->milliseconds, 500);
}

}  // namespace
}  // namespace pinwright::vboard
