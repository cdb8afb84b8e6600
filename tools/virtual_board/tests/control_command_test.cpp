// The control lines a test writes, and the mistakes it may make in them.
#include "control_command.h"

#include <gtest/gtest.h>

#include "hex_text.h"
#include "options.h"

namespace pinwright::vboard {
namespace {

using Kind = ControlCommand::Kind;

// Pins are read by number or by analog name: A5 is read as pin 19, and plain pin 14 is accepted
// for analog too. A trailing CR is accepted, an analog value may reach 65535, and eeprom hex bytes
// may mix letter case.
TEST(ControlCommand, ReadsPinsValuesAndSwitches) {
  const auto input = std::get<ControlCommand>(ParseControlCommand("input 13 1"));
  EXPECT_EQ(input.kind, Kind::kInput);
  EXPECT_EQ(input.pin, 13);
  EXPECT_EQ(input.value, 1);
  const auto named = std::get<ControlCommand>(ParseControlCommand("analog A5 65535\r"));
  EXPECT_EQ(named.pin, 19);
  EXPECT_EQ(named.value, 65535);
  EXPECT_EQ(std::get<ControlCommand>(ParseControlCommand("analog 14 0")).pin, 14);
  const auto split = std::get<ControlCommand>(ParseControlCommand("split on"));
  EXPECT_EQ(split.kind, Kind::kSplit);
  EXPECT_TRUE(split.on);
  // A switch word other than "on" must read as off, as "wrong-echo off" does here.
  EXPECT_FALSE(std::get<ControlCommand>(ParseControlCommand("wrong-echo off")).on);
  const auto eeprom = std::get<ControlCommand>(ParseControlCommand("eeprom 1020 48fF000A"));
  EXPECT_EQ(eeprom.kind, Kind::kEeprom);
  EXPECT_EQ(eeprom.address, 1020);
  EXPECT_EQ(eeprom.bytes, (std::vector<uint8_t>{0x48, 0xFF, 0x00, 0x0A}));
}

// Each fault mode takes on or off, or hex bytes; close-on also takes reset or fin. Off leaves the
// bytes empty and reset false.
TEST(ControlCommand, ReadsTheFaultModes) {
  const struct {
    const char* line;
    Kind kind;
    bool on;
    const char* bytes;
    // Defaults to false, so only rows that name reset need to set it.
    bool reset = false;
  } kCases[] = {
      {"line-end off", Kind::kLineEnd, false, ""},
      {"heartbeat on", Kind::kHeartbeat, true, ""},
      {"trickle off", Kind::kTrickle, false, ""},
      {"hang-up on", Kind::kHangUp, true, ""},
      {"unreachable on", Kind::kUnreachable, true, ""},
      {"tail 204F4B", Kind::kTail, false, "20 4F 4B"},
      {"tail off", Kind::kTail, false, ""},
      {"banner-on 0401", Kind::kBannerOn, false, "04 01"},
      {"banner-on off", Kind::kBannerOn, false, ""},
      {"close-on 0403 reset", Kind::kCloseOn, false, "04 03", true},
      {"close-on 030a fin", Kind::kCloseOn, false, "03 0A", false},
      {"close-on off", Kind::kCloseOn, false, "", false},
  };
  // Each failure names the line that caused it through the streamed text.
  for (const auto& expected : kCases) {
    const auto command = std::get<ControlCommand>(ParseControlCommand(expected.line));
    EXPECT_EQ(command.kind, expected.kind) << expected.line;
    EXPECT_EQ(command.on, expected.on) << expected.line;
    EXPECT_EQ(HexBytes(command.bytes), expected.bytes) << expected.line;
    EXPECT_EQ(command.reset, expected.reset) << expected.line;
  }
}

// "02 01 |300| 0D 0A |0|": each piece and the pause behind it.
std::string Pieces(const std::vector<TimedPiece>& noise) {
  // Empty noise gives an empty string, matching the "off" cases below.
  std::string text;
  for (const TimedPiece& piece : noise) {
    if (!text.empty()) text += ' ';
    text += HexBytes(piece.bytes) + " |" + std::to_string(piece.milliseconds) + "|";
  }
  return text;
}

// Noise words alternate hex bytes and a pause in milliseconds, and a last piece given without a
// pause gets 0: "noise fe13" gives "FE 13 |0|". Pauses of 300000 ms are still read.
TEST(ControlCommand, ReadsNoiseAsPiecesEachWithItsPause) {
  const struct {
    const char* line;
    Kind kind;
    const char* pieces;
  } kCases[] = {
      {"noise fe13", Kind::kNoise, "FE 13 |0|"},
      {"noise 00 250", Kind::kNoise, "00 |250|"},
      {"noise 0201 300 0D010D0A 300 0405 0", Kind::kNoise,
       "02 01 |300| 0D 01 0D 0A |300| 04 05 |0|"},
      {"noise-once 0201 120 0a", Kind::kNoiseOnce, "02 01 |120| 0A |0|"},
      // After a piece comes its pause, even in words that read as bytes.
      {"noise 00 3000 1000", Kind::kNoise, "00 |3000| 10 00 |0|"},
      {"noise 00 300000 00 300000", Kind::kNoise, "00 |300000| 00 |300000|"},
      {"noise off", Kind::kNoise, ""},
      {"noise-once off", Kind::kNoiseOnce, ""},
  };
  for (const auto& expected : kCases) {
    const auto command = std::get<ControlCommand>(ParseControlCommand(expected.line));
    EXPECT_EQ(command.kind, expected.kind) << expected.line;
    EXPECT_EQ(Pieces(command.noise), expected.pieces) << expected.line;
  }
}

// The first hex word is the command to match, and the second is the whole reply, CR LF included;
// off clears both.
TEST(ControlCommand, ReadsTheCommandToAnswerAndTheBytesToAnswerIt) {
  const auto on = std::get<ControlCommand>(ParseControlCommand("answer-with 0203 020300ffff0D0A"));
  EXPECT_EQ(on.kind, Kind::kAnswerWith);
  EXPECT_EQ(HexBytes(on.bytes), "02 03");
  EXPECT_EQ(HexBytes(on.reply), "02 03 00 FF FF 0D 0A");
  const auto off = std::get<ControlCommand>(ParseControlCommand("answer-with off"));
  EXPECT_EQ(off.kind, Kind::kAnswerWith);
  EXPECT_TRUE(off.bytes.empty());
  EXPECT_TRUE(off.reply.empty());
}

// Each line must be refused: unknown words, missing or extra words, odd counts of hex digits, and
// out-of-range pins or values. An eeprom write running past address 1023 is refused too: 1020 with
// four bytes is read above, but 1023 with two bytes is not.
TEST(ControlCommand, RefusesWhatItCannotDo) {
  for (const char* line : {"",
                           "input 14 1",
                           "input 3",
                           "input 3 256",
                           "analog A6 1",
                           "analog 13 1",
                           "analog A0 65536",
                           "analog A0 x",
                           "silent yes",
                           "close now",
                           "reset",
                           "eeprom 0",
                           "eeprom 1024 00",
                           "eeprom 1023 0000",
                           "eeprom 0 123",
                           "eeprom 0 0g",
                           "eeprom -1 00",
                           "line-end",
                           "hang-up 1",
                           "trickle",
                           "noise",
                           "noise on",
                           "noise F",
                           "noise FE 1 2",
                           "noise FE -1",
                           "noise FE 600001",
                           "noise off 5",
                           "noise 00 300 off",
                           "noise 00 300 0",
                           "noise 00 300 0g 10",
                           "noise 00 300 00 x",
                           "noise 00 300000 00 300001",
                           "noise-once",
                           "noise-once 0 1",
                           "tail",
                           "tail 2",
                           "tail 20 4F",
                           "banner-on",
                           "banner-on 0401 x",
                           "close-on",
                           "close-on 0403",
                           "close-on reset",
                           "close-on 043 reset",
                           "close-on 0403 rst",
                           "close-on off fin",
                           "close-on 0403 reset now",
                           "answer-with",
                           "answer-with 0401",
                           "answer-with on",
                           "answer-with off 4500",
                           "answer-with 0401 450",
                           "answer-with 041 4500",
                           "answer-with 0401 4500 0D0A"}) {
    // Only the error alternative is checked, not the wording of its message.
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseControlCommand(line))) << line;
  }
}

// The port directory comes from the second argument when one is given, as "/run/ports" here.
TEST(Options, PortDirectoryAndTheirErrors) {
  const auto fromEnvironment = std::get<Options>(ParseOptions({"--serial", "COM3"}, "/run/ports"));
  EXPECT_EQ(fromEnvironment.portDir, "/run/ports");
  // With no directory given, the port directory is the current one.
  EXPECT_EQ(std::get<Options>(ParseOptions({"--tcp", "127.0.0.1"}, std::nullopt)).portDir, ".");
  // The firmware version takes four dot-separated numbers, and negatives wrap into a byte: -1
  // becomes 0xFF and -128 becomes 0x80. --stepper-enabled is off unless named.
  const auto firmware =
      std::get<Options>(ParseOptions({"--tcp", "10.0.0.1", "--firmware", "1.2.-1.-128"}, {}));
  EXPECT_EQ(firmware.firmwareVersion, (std::array<uint8_t, 4>{1, 2, 0xFF, 0x80}));
  EXPECT_FALSE(firmware.stepperEnabled);
  EXPECT_TRUE(std::get<Options>(ParseOptions({"--tcp", "10.0.0.1", "--stepper-enabled"}, {}))
                  .stepperEnabled);
  // --noise takes hex bytes and --noise-gap-ms a pause in milliseconds.
  const auto noise = std::get<Options>(
      ParseOptions({"--tcp", "10.0.0.1", "--noise", "FE13", "--noise-gap-ms", "250"}, {}));
  EXPECT_EQ(HexBytes(noise.noise), "FE 13");
  EXPECT_EQ(noise.noiseGap, std::chrono::milliseconds(250));

  // Refused among these: no options at all, a serial name with a slash, a host name instead of a
  // dotted address, port 0, a three-part firmware version, odd hex noise, and --serial with
  // nothing after it.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"--serial", "dev/COM3"},
                                             {"--tcp", "localhost"},
                                             {"--tcp", "127.0.0.1", "--tcp-port", "0"},
                                             {"--tcp", "127.0.0.1", "--firmware", "1.0.16"},
                                             {"--wine-dosdevices", "/x", "--tcp", "127.0.0.1"},
                                             {"--tcp", "127.0.0.1", "--noise", "F"},
                                             {"--tcp", "127.0.0.1", "--noise-gap-ms", "100"},
                                             {"--serial"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseOptions(bad, std::nullopt)));
  }
}

}  // namespace
}  // namespace pinwright::vboard
