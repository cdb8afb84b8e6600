// The write family's encoders and reply check, byte for byte.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/reply_decoders.h"
#include "board/protocol/write.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using Parameters = std::vector<std::string>;

// Checks the write family's encoders and DecodeWriteReply byte for byte, with no transport
// traffic. Each encoder fills a CommandBuffer after a two-byte header and stores the command's
// length on the manager. Encoded sends a WriteCode to its encoder with the parameter list laid out
// as a call gives it (connection and value id first) and turns a refusal into nullopt.
// EncodedEeprom parses an EEPROM block once, then collects one command per piece. Case tables pair
// parameters with the exact bytes sent, or kRefused, and the last test feeds replies to
// DecodeWriteReply to see which ones count as an answer.
struct Case {
  WriteCode code;
  Parameters parameters;
  std::optional<Bytes> sent;  // nothing: refused with -50
};

class WriteEncoders : public ::testing::Test {
 protected:
  // The command the encoder of `code` builds for the call's parameters
  // (connectionID and value id first), as sent; nothing when it refuses.
  std::optional<Bytes> Encoded(WriteCode code, const Parameters& parameters) {
    // Stale bytes from an earlier command must never go out.
    buffer_.fill(0xEE);
    // Encoders write from offset 2 and leave the opcode and code bytes to the caller; the 0xEE
    // fill exposes any byte they skip.
    buffer_[0] = kOpcodeWrite;
    buffer_[1] = code;
    // Reset so the length read below is the one this encoder stored, not one left by an earlier
    // command.
    manager_.lastCommandLength = -1;
    const std::string none;
    // A missing third or fourth parameter is passed as an empty string, so a short call reaches
    // the encoder as empty text rather than as an out-of-range index.
    const std::string& third = parameters.size() > 2 ? parameters[2] : none;
    const std::string& fourth = parameters.size() > 3 ? parameters[3] : none;
    int32_t result = 0;
    switch (code) {
      case kWriteOutputState:
        result = EncodeWriteOutputState(manager_, third, fourth, buffer_, 2);
        break;
      case kWriteAnalog:
        result = EncodeWriteAnalog(manager_, third, fourth, buffer_, 2);
        break;
      case kWriteDisplayString:
        result = EncodeWriteDisplayString(manager_, third, fourth, buffer_, 2);
        break;
      case kWriteMotorPosition:
        // These four take the whole list and pick their own arguments, ignoring extras, as the IIC
        // case with a trailing 7 shows.
        result = EncodeWriteMotorPosition(manager_, parameters, buffer_, 2);
        break;
      case kWriteIic:
        result = EncodeWriteIic(manager_, parameters, buffer_, 2);
        break;
      case kWriteSpi:
        result = EncodeWriteSpi(manager_, parameters, buffer_, 2);
        break;
      case kWriteTone:
        result = EncodeWriteTone(manager_, parameters, buffer_, 2);
        break;
      default:
        ADD_FAILURE() << "no single-command encoder for " << int{code};
        return std::nullopt;
    }
    if (result != 0) {
      // Every refusal must use -50; any other nonzero code also yields nullopt, but it fails here.
      EXPECT_EQ(result, -50);
      return std::nullopt;
    }
    const auto length = static_cast<size_t>(manager_.lastCommandLength);
    // lastCommandLength counts up to the line end; the 00 after it is written but not counted.
    EXPECT_EQ(buffer_[length], 0x00) << "a 00 follows the line end";
    return Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
  }

  // Every command an EEPROM write sends, in order; nothing when refused.
  std::optional<std::vector<Bytes>> EncodedEeprom(const Parameters& parameters) {
    EepromBlock block;
    // Parsing is separate from encoding, so a block refused here never has any piece built.
    const int32_t read = ReadEepromBlock(parameters, block);
    if (read != 0) {
      EXPECT_EQ(read, -50);
      return std::nullopt;
    }
    std::vector<Bytes> commands;
    // The buffer is refilled for every piece, so bytes from one piece cannot pass for the next.
    for (uint32_t piece = 0; piece < block.PieceCount(); ++piece) {
      buffer_.fill(0xEE);
      buffer_[0] = kOpcodeWrite;
      buffer_[1] = kWriteEeprom;
      EXPECT_EQ(EncodeWriteEeprom(manager_, block, piece, buffer_, 2), 0);
      const auto length = static_cast<size_t>(manager_.lastCommandLength);
      commands.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return commands;
  }

  void Check(const Case& c) {
    std::string call;
    // The quoted parameters go into the trace, so a failing row can be found by its call.
    for (const std::string& p : c.parameters) call += "\"" + p + "\" ";
    SCOPED_TRACE(call);
    EXPECT_EQ(Encoded(c.code, c.parameters), c.sent);
  }

  test::VirtualClock clock_;
  test::ScriptedTransport transport_;
  DeviceManager manager_{transport_, clock_};
  CommandBuffer buffer_{};
};

// Lets the case tables read as bytes or kRefused, because nullopt converts to an empty optional of
// either result type.
const std::nullopt_t kRefused = std::nullopt;

TEST_F(WriteEncoders, OutputStateAndAnalogWrite) {
  // Pin 13 goes out as 0x0D, the same byte that starts the line end. The output value must be
  // exactly "0" or "1", so 01, a leading space and empty are refused. Analog values are read from
  // their leading digits, so 12abc gives 0x0C, and they must lie in 0 to 255.
  const Case cases[] = {
      {kWriteOutputState, {"C", "x", "13", "1"}, Bytes{3, 1, 0x0D, 1, 0x0D, 0x0A}},
      {kWriteOutputState, {"C", "x", "2", "0"}, Bytes{3, 1, 2, 0, 0x0D, 0x0A}},
      {kWriteOutputState, {"C", "x", "A0", "1"}, kRefused},
      {kWriteOutputState, {"C", "x", "1", "1"}, kRefused},
      {kWriteOutputState, {"C", "x", "13", "01"}, kRefused},
      {kWriteOutputState, {"C", "x", "13", " 1"}, kRefused},
      {kWriteOutputState, {"C", "x", "13", ""}, kRefused},
      {kWriteOutputState, {"C", "x", "13", "2"}, kRefused},
      {kWriteAnalog, {"C", "x", "3", "255"}, Bytes{3, 2, 3, 0xFF, 0x0D, 0x0A}},
      {kWriteAnalog, {"C", "x", "11", "12abc"}, Bytes{3, 2, 11, 0x0C, 0x0D, 0x0A}},
      {kWriteAnalog, {"C", "x", "3", "256"}, kRefused},
      {kWriteAnalog, {"C", "x", "3", "-1"}, kRefused},
      {kWriteAnalog, {"C", "x", "3", "x"}, kRefused},
      {kWriteAnalog, {"C", "x", "4", "1"}, kRefused},
      {kWriteAnalog, {"C", "x", "a0", "1"}, kRefused},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(WriteEncoders, MotorPosition) {
  // Servo and stepper match in any letter case. A servo needs a pin as the fifth parameter, while
  // a stepper ignores one. Positions go out as 16 bits, high byte first: 1000 is 03 E8, -2 is FF
  // FE, and 70000 keeps its low 16 bits, 70000 - 65536 = 4464 = 0x1170.
  const Case cases[] = {
      {kWriteMotorPosition,
       {"C", "x", "Servo", "1000", "9"},
       Bytes{3, 3, 1, 0x03, 0xE8, 9, 0x0D, 0x0A}},
      {kWriteMotorPosition, {"C", "x", "STEPPER", "-2"}, Bytes{3, 3, 2, 0xFF, 0xFE, 0x0D, 0x0A}},
      {kWriteMotorPosition,
       {"C", "x", "stepper", "70000", "A0"},
       Bytes{3, 3, 2, 0x11, 0x70, 0x0D, 0x0A}},
      {kWriteMotorPosition,
       {"C", "x", "servo", "-1", "3"},
       Bytes{3, 3, 1, 0xFF, 0xFF, 3, 0x0D, 0x0A}},
      {kWriteMotorPosition, {"C", "x", "servo", "10", "A0"}, kRefused},
      {kWriteMotorPosition, {"C", "x", "servo", "10"}, kRefused},
      {kWriteMotorPosition, {"C", "x", "servo", "x", "9"}, kRefused},
      {kWriteMotorPosition, {"C", "x", "stepper"}, kRefused},
      {kWriteMotorPosition, {"C", "x", "dc", "10", "9"}, kRefused},
      {kWriteMotorPosition, {"C", "x"}, kRefused},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(WriteEncoders, DisplayString) {
  // The line must be 1 or 2, and the text is followed by a 00 before the line end, so an empty
  // text sends just the 00.
  const Case cases[] = {
      {kWriteDisplayString, {"C", "x", "2", "Hi"}, Bytes{3, 4, 2, 'H', 'i', 0, 0x0D, 0x0A}},
      {kWriteDisplayString, {"C", "x", "1", ""}, Bytes{3, 4, 1, 0, 0x0D, 0x0A}},
      {kWriteDisplayString, {"C", "x", "0", "Hi"}, kRefused},
      {kWriteDisplayString, {"C", "x", "3", "Hi"}, kRefused},
      {kWriteDisplayString, {"C", "x", "one", "Hi"}, kRefused},
  };
  for (const Case& c : cases) Check(c);

  // The longest text whose command, with the 00 after it, fills the buffer.
  const auto longest = Encoded(kWriteDisplayString, {"C", "x", "1", std::string(2041, 'a')});
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), 2047U);
  EXPECT_EQ(Encoded(kWriteDisplayString, {"C", "x", "1", std::string(2042, 'a')}), kRefused);
}

TEST_F(WriteEncoders, IicAndSpi) {
  // IIC sends the address (72 is 0x48) and then as many values as the count gives; the third
  // parameter and any values past the count are ignored. A count of 256 sends no data, 300 goes
  // out as its low byte 0x2C, and the address 0x10 goes out as 0. SPI values take C prefixes: 0x1F
  // is hex, 017 is octal 15, and 08 gives 0. Both -1 and 0x1FF go out as FF, and empty entries are
  // refused.
  const Case cases[] = {
      {kWriteIic,
       {"C", "x", "anything", "72", "2", "1", "255"},
       Bytes{3, 6, 0x48, 1, 0xFF, 0x0D, 0x0A}},
      {kWriteIic,
       {"C", "x", "", "72", "2", "1", "255", "7"},
       Bytes{3, 6, 0x48, 1, 0xFF, 0x0D, 0x0A}},
      {kWriteIic, {"C", "x", "", "72", "256"}, Bytes{3, 6, 0x48, 0x0D, 0x0A}},
      {kWriteIic, {"C", "x", "", "0x10", "1", "300"}, Bytes{3, 6, 0, 0x2C, 0x0D, 0x0A}},
      {kWriteIic, {"C", "x", "", "72", "2", "1"}, kRefused},
      {kWriteIic, {"C", "x", "", "72"}, kRefused},
      {kWriteIic, {"C", "x", "", "x", "0"}, kRefused},
      {kWriteSpi, {"C", "x", "10", "0x1F;017;9"}, Bytes{3, 7, 10, 0x1F, 0x0F, 9, 0x0D, 0x0A}},
      {kWriteSpi, {"C", "x", "2", ""}, Bytes{3, 7, 2, 0x0D, 0x0A}},
      {kWriteSpi, {"C", "x", "10", "-1;08;0x1FF"}, Bytes{3, 7, 10, 0xFF, 0, 0xFF, 0x0D, 0x0A}},
      {kWriteSpi, {"C", "x", "10", "1;;2"}, kRefused},
      {kWriteSpi, {"C", "x", "10", "1;"}, kRefused},
      {kWriteSpi, {"C", "x", "11", "1"}, kRefused},
      {kWriteSpi, {"C", "x", "A0", "1"}, kRefused},
      {kWriteSpi, {"C", "x", "10"}, kRefused},
  };
  for (const Case& c : cases) Check(c);

  auto List = [](size_t count) {
    std::string list = "1";
    for (size_t i = 1; i < count; ++i) list += ";1";
    return list;
  };
  // 3 header bytes, 2042 one-byte values and 0D 0A make 2047, one value more is refused.
  const auto longest = Encoded(kWriteSpi, {"C", "x", "10", List(2042)});
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), 2047U);
  EXPECT_EQ(Encoded(kWriteSpi, {"C", "x", "10", List(2043)}), kRefused);
}

TEST_F(WriteEncoders, ToneReadsFractionsWithAPointOrAComma) {
  // The pitch drops its fraction (440,9 gives 440 = 01 B8), and the duration in seconds becomes
  // milliseconds: 0.5 gives 500 = 01 F4, and -0.5 gives -500 = FE 0C. A comma or a point may mark
  // the fraction, hex floats and exponents parse (0x1p4 is 16), and the pin keeps its low byte, so
  // 264 gives 8.
  const Case cases[] = {
      {kWriteTone,
       {"C", "x", "8", "440", "0,5"},
       Bytes{3, 9, 8, 0x01, 0xB8, 0x01, 0xF4, 0x0D, 0x0A}},
      {kWriteTone,
       {"C", "x", "8", "440", "0.5"},
       Bytes{3, 9, 8, 0x01, 0xB8, 0x01, 0xF4, 0x0D, 0x0A}},
      {kWriteTone,
       {"C", "x", "8", "440,9", "1"},
       Bytes{3, 9, 8, 0x01, 0xB8, 0x03, 0xE8, 0x0D, 0x0A}},
      {kWriteTone,
       {"C", "x", "8", "440.9", "1.001"},
       Bytes{3, 9, 8, 0x01, 0xB8, 0x03, 0xE8, 0x0D, 0x0A}},
      {kWriteTone,
       {"C", "x", "8", "440", "-0.5"},
       Bytes{3, 9, 8, 0x01, 0xB8, 0xFE, 0x0C, 0x0D, 0x0A}},
      {kWriteTone,
       {"C", "x", "264", "0x1p4", "5e-1"},
       Bytes{3, 9, 8, 0x00, 0x10, 0x01, 0xF4, 0x0D, 0x0A}},
      {kWriteTone, {"C", "x", "8", "440", "1,5"}, kRefused},
      {kWriteTone, {"C", "x", "A0", "440", "0.5"}, kRefused},
      {kWriteTone, {"C", "x", "8", "440"}, kRefused},
      {kWriteTone, {"C", "x", "8", "x", "0.5"}, kRefused},
      {kWriteTone, {"C", "x", "8", "inf", "0.5"}, kRefused},
      {kWriteTone, {"C", "x", "8", "nan", "0.5"}, kRefused},
      {kWriteTone, {"C", "x", "8", "2147483648", "0.5"}, kRefused},
      {kWriteTone, {"C", "x", "8", "440", "-infinity"}, kRefused},
      {kWriteTone, {"C", "x", "8", "440", "-2147483.649"}, kRefused},
  };
  // Non-finite values and values past 32 bits are refused: -2147483.649 s is -2147483649 ms, one
  // below the signed 32-bit minimum.
  for (const Case& c : cases) Check(c);

  // The host process's locale never changes how a number reads.
  const char* const comma = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (comma == nullptr) GTEST_SKIP() << "no decimal-comma locale here";
  for (const Case& c : cases) Check(c);
  // Restored so the tests that follow run in the C locale.
  std::setlocale(LC_ALL, "C");
}

TEST_F(WriteEncoders, EepromTextAndNumbers) {
  using Commands = std::vector<Bytes>;
  // Each EEPROM command carries a two-byte address, a two-byte count, the data and 0D 0A. Text is
  // cut to the size (hello with size 3 sends hel) or sent short when shorter. Numbers take size
  // bytes each, big-endian, and must fit that width signed, so 128 is refused at 1 byte. Size 3
  // fits no number, yet with no values it sends an empty command. Address 700 and -1 are refused,
  // 65536 goes out as 0, and values running past 699 are refused even when they start at 698.
  const struct {
    Parameters parameters;
    std::optional<Commands> sent;
  } cases[] = {
      {{"C", "x", "text", "10", "3", "hello"},
       Commands{{3, 5, 0, 10, 0, 3, 'h', 'e', 'l', 0x0D, 0x0A}}},
      {{"C", "x", "TEXT", "10", "5", "hi", "ignored"},
       Commands{{3, 5, 0, 10, 0, 2, 'h', 'i', 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "2", "-2", "300"},
       Commands{{3, 5, 0, 0, 0, 4, 0xFF, 0xFE, 0x01, 0x2C, 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "1", "-128"}, Commands{{3, 5, 0, 0, 0, 1, 0x80, 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "1", "128"}, kRefused},
      {{"C", "x", "number", "0", "2", "32768"}, kRefused},
      {{"C", "x", "number", "0", "4", "-2147483648"},
       Commands{{3, 5, 0, 0, 0, 4, 0x80, 0, 0, 0, 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "4", "2147483648"}, kRefused},
      {{"C", "x", "number", "0", "8", "-2"},
       Commands{{3, 5, 0, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "3", "1"}, kRefused},
      {{"C", "x", "number", "0", "3"}, Commands{{3, 5, 0, 0, 0, 0, 0x0D, 0x0A}}},
      {{"C", "x", "number", "0", "1", "x"}, kRefused},
      {{"C", "x", "number", "699", "1", "7"}, Commands{{3, 5, 0x02, 0xBB, 0, 1, 7, 0x0D, 0x0A}}},
      {{"C", "x", "number", "700", "1", "7"}, kRefused},
      {{"C", "x", "number", "65536", "1", "7"}, Commands{{3, 5, 0, 0, 0, 1, 7, 0x0D, 0x0A}}},
      {{"C", "x", "number", "-1", "1", "7"}, kRefused},
      {{"C", "x", "number", "698", "1", "1", "2", "3"}, kRefused},
      {{"C", "x", "text", "10", "3"}, kRefused},
      {{"C", "x", "bytes", "10", "3", "abc"}, kRefused},
      {{"C", "x", "text", "10"}, kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters[2] + " " + c.parameters[3] + " " + c.parameters[4]);
    EXPECT_EQ(EncodedEeprom(c.parameters), c.sent);
  }
}

TEST_F(WriteEncoders, LongEepromBlocksGoInPiecesAtTheirOwnAddresses) {
  std::string text;
  // 700 letters cycling a to z, so a piece sent at the wrong address would change the reassembled
  // text.
  for (int i = 0; i < 700; ++i) text += static_cast<char>('a' + i % 26);
  const auto commands = EncodedEeprom({"C", "x", "text", "0", "700", text});
  ASSERT_TRUE(commands);
  // Pieces hold at most 54 bytes: 12 full pieces take 648, leaving 52 for the 13th.
  ASSERT_EQ(commands->size(), 13U);
  Bytes stored;
  for (size_t i = 0; i < commands->size(); ++i) {
    const Bytes& command = (*commands)[i];
    const size_t count = i < 12 ? 54 : 700 - 12 * 54;
    // 8 bytes of framing: 03 05, two address bytes, two count bytes and 0D 0A.
    ASSERT_EQ(command.size(), count + 8);
    // Each piece carries its own address, 54 past the one before.
    EXPECT_EQ((command[2] << 8) | command[3], static_cast<int>(i * 54));
    EXPECT_EQ(command[4], 0);
    EXPECT_EQ(command[5], count);
    // The data lies between the six-byte head and the two-byte line end.
    stored.insert(stored.end(), command.begin() + 6, command.end() - 2);
  }
  EXPECT_EQ(stored, Bytes(text.begin(), text.end()));

  // 55 bytes from address 100: 54 at 100, one at 154.
  const auto two = EncodedEeprom({"C", "x", "text", "100", "55", std::string(55, 'z')});
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2U);
  EXPECT_EQ((*two)[1], (Bytes{3, 5, 0, 154, 0, 1, 'z', 0x0D, 0x0A}));

  // Numbers add up past the window even when address and size do not.
  Parameters many = {"C", "x", "number", "610", "8"};
  for (int i = 0; i < 12; ++i) many.push_back("1");
  EXPECT_EQ(EncodedEeprom(many), kRefused);
  many.resize(many.size() - 1);
  const auto fits = EncodedEeprom(many);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->size(), 2U) << "88 bytes: 54 and 34";
}

TEST(WriteReply, ADisplayWriteMustRepeatItsLine) {
  test::VirtualClock clock;
  test::ScriptedTransport transport;
  DeviceManager manager(transport, clock);
  const struct {
    Bytes command;
    Bytes reply;
    int32_t code;
  } cases[] = {
      {{3, 4, 2, 'H', 0, 0x0D, 0x0A}, {3, 4, 2, 0x0D, 0x0A}, 0},
      {{3, 4, 2, 'H', 0, 0x0D, 0x0A}, {3, 4, 1, 0x0D, 0x0A}, -22},
      {{3, 4, 2, 'H', 0, 0x0D, 0x0A}, {3, 4}, -22},
      {{3, 1, 13, 1, 0x0D, 0x0A}, {3, 1, 0x0D, 0x0A}, 0},
      {{3, 9, 8, 1, 0xB8, 1, 0xF4, 0x0D, 0x0A}, {3, 9, 0x42, 0x0D, 0x0A}, 0},
      {{3, 8, 0x0D, 0x0A}, {3, 8, 0x0D, 0x0A}, -4},
  };
  for (const auto& c : cases) {
    ReplyBuffer buffer{};
    std::copy(c.reply.begin(), c.reply.end(), buffer.begin());
    std::string result;
    EXPECT_EQ(
        DecodeWriteReply(manager, c.command.data(), static_cast<int32_t>(c.command.size() - 2),
                         Reply{buffer, static_cast<uint32_t>(c.reply.size())}, result),
        c.code);
  }
}

}  // namespace
}  // namespace pinwright
