// The read-request encoders on their own: the bytes they build, the
// messages they refuse with, and the length the handler sends.
#include <gtest/gtest.h>

#include "fakes.h"
#include "functions/read_request.h"

namespace pinwright {
namespace {

using test::Bytes;

using Encoder = bool (*)(const ReadParameters&, CommandBuffer&, std::string&);

// A case pairs an encoder and its parameters with the bytes expected to go out, or with the
// refusal message.
struct Case {
  Encoder encoder;
  ReadParameters parameters;
  Bytes sent;           // the command as sent, when it is accepted
  std::string message;  // the refusal, when it is not
};

// Builds the command the way the handler does, in a buffer left dirty by an
// earlier command, and answers what would go out.
Bytes Encode(const Case& c, std::string& message) {
  // The 0x77 fill stands for bytes left by an earlier command. Byte 0 is set to 0x02 before the
  // encoder runs.
  CommandBuffer command;
  command.fill(0x77);
  command[0] = 0x02;
  message.clear();
  // A refusal returns no bytes, so every refused case expects an empty Bytes.
  if (!c.encoder(c.parameters, command, message)) return {};
  // ReadCommandLength decides how much goes out, and it ends at the first CR LF.
  return Bytes(command.begin(), command.begin() + ReadCommandLength(command));
}

// Check runs each case with its quoted parameters as the trace.
void Check(const Case cases[], size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    std::string trace;
    for (const auto& p : c.parameters) trace += '"' + p + "\" ";
    SCOPED_TRACE(trace);
    std::string message;
    const Bytes sent = Encode(c, message);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(sent, c.sent);
  }
}

// Only the low byte of the pin counts: "258" is 0x102, so pin 2 goes out. The number is read
// leniently: " +7x" gives 7, but "2147483648", past int32 range, is refused. Exactly three
// parameters are required.
TEST(ReadEncoders, InputStatePinsTwoToThirteenByTheirLowByte) {
  const Case cases[] = {
      {EncodeReadInputState, {"COM3", "inputstate", "13"}, {0x02, 0x01, 0x0D, 0x0D, 0x0A}, ""},
      {EncodeReadInputState, {"COM3", "inputstate", "2"}, {0x02, 0x01, 0x02, 0x0D, 0x0A}, ""},
      {EncodeReadInputState, {"COM3", "inputstate", "258"}, {0x02, 0x01, 0x02, 0x0D, 0x0A}, ""},
      {EncodeReadInputState, {"COM3", "inputstate", " +7x"}, {0x02, 0x01, 0x07, 0x0D, 0x0A}, ""},
      {EncodeReadInputState,
       {"COM3", "inputstate", "1"},
       {},
       "pinNumber has to be number between 2 and 13"},
      {EncodeReadInputState,
       {"COM3", "inputstate", "14"},
       {},
       "pinNumber has to be number between 2 and 13"},
      {EncodeReadInputState,
       {"COM3", "inputstate", "-1"},
       {},
       "pinNumber has to be number between 2 and 13"},
      {EncodeReadInputState, {"COM3", "inputstate", "x7"}, {}, "pinNumber has to be number"},
      {EncodeReadInputState, {"COM3", "inputstate", ""}, {}, "pinNumber has to be number"},
      {EncodeReadInputState,
       {"COM3", "inputstate", "2147483648"},
       {},
       "pinNumber has to be number"},
      {EncodeReadInputState, {"COM3", "inputstate"}, {}, "Invalid parameter count"},
      {EncodeReadInputState, {"COM3", "inputstate", "13", "1"}, {}, "Invalid parameter count"},
  };
  Check(cases, std::size(cases));
}

// "a0" goes out as 0x0E and "A5" as 0x13. A pin number, a leading space and an extra digit are all
// refused.
TEST(ReadEncoders, AnalogPinsAreNamedAZeroToAFive) {
  const char* const kAnalogMessage =
      "analogPin has to be \"A0\", \"A1\", \"A2\", \"A3\", \"A4\" or \"A5\"";
  const Case cases[] = {
      {EncodeReadAnalog, {"COM3", "temperature", "a0"}, {0x02, 0x02, 0x0E, 0x0D, 0x0A}, ""},
      {EncodeReadAnalog, {"COM3", "temperature", "A5"}, {0x02, 0x02, 0x13, 0x0D, 0x0A}, ""},
      {EncodeReadAnalog, {"COM3", "sensorrawvalue", "14"}, {}, kAnalogMessage},
      {EncodeReadAnalog, {"COM3", "voltage", "A6"}, {}, kAnalogMessage},
      {EncodeReadAnalog, {"COM3", "voltage", " A0"}, {}, kAnalogMessage},
      {EncodeReadAnalog, {"COM3", "voltage", "A01"}, {}, kAnalogMessage},
      {EncodeReadAnalog, {"COM3", "voltage"}, {}, "Invalid parameter count"},
  };
  Check(cases, std::size(cases));
}

// Checks run in this order: type, then both numbers, then size, then address. So "701" with size 3
// fails on size first. Address 700 goes out as 02 BC and size 2560 as 0A 00.
TEST(ReadEncoders, EepromChecksTypeThenNumbersThenSizeThenAddress) {
  const char* const kSize = "size of data for type number can be only 1, 2, 4, or 8";
  const char* const kAddress = "address has to be number between 0 and 700";
  const char* const kNumbers = "address and size has to be number";
  const Bytes k16TextBytes = {0x02, 0x03, 0x00, 0x00, 0x00, 0x10, 0x0D, 0x0A};
  const Case cases[] = {
      {EncodeReadEeprom, {"COM3", "eeprom", "TEXT", "0", "16"}, k16TextBytes, ""},
      {EncodeReadEeprom,
       {"COM3", "eeprom", "text", "700", "2560"},
       {0x02, 0x03, 0x02, 0xBC, 0x0A, 0x00, 0x0D, 0x0A},
       ""},
      {EncodeReadEeprom,
       {"COM3", "eeprom", "Number", "65536", "8"},
       {0x02, 0x03, 0x00, 0x00, 0x00, 0x08, 0x0D, 0x0A},
       ""},
      {EncodeReadEeprom,
       {"COM3", "eeprom", "number", "4", "65537"},
       {0x02, 0x03, 0x00, 0x04, 0x00, 0x01, 0x0D, 0x0A},
       ""},
      // The first CR LF ends the command: the size never goes out.
      {EncodeReadEeprom,
       {"COM3", "eeprom", "text", "13", "2560"},
       {0x02, 0x03, 0x00, 0x0D, 0x0A},
       ""},
      {EncodeReadEeprom, {"COM3", "eeprom", "number", "701", "3"}, {}, kSize},
      {EncodeReadEeprom, {"COM3", "eeprom", "number", "0", "0"}, {}, kSize},
      {EncodeReadEeprom, {"COM3", "eeprom", "number", "701", "4"}, {}, kAddress},
      {EncodeReadEeprom, {"COM3", "eeprom", "text", "-1", "4"}, {}, kAddress},
      {EncodeReadEeprom, {"COM3", "eeprom", "text", "x", "4"}, {}, kNumbers},
      {EncodeReadEeprom, {"COM3", "eeprom", "text", "1", ""}, {}, kNumbers},
      {EncodeReadEeprom,
       {"COM3", "eeprom", "texts", "x", "x"},
       {},
       "typeOfData has to be \"text\" or \"number\""},
      {EncodeReadEeprom, {"COM3", "eeprom", "text", "0"}, {}, "Invalid parameter count"},
  };
  Check(cases, std::size(cases));
}

// A hex byte must be "0x" or "0X" followed by exactly two hex digits. numberOfBytes must be 0 to
// 255, and the bytes to send may be absent.
TEST(ReadEncoders, IicTakesHexBytesAsWholeWords) {
  const char* const kDevice = "address of device has to be hex char";
  const char* const kData = "data to be send has to be hex codes";
  const Case cases[] = {
      {EncodeReadIic,
       {"COM3", "iic", "0x48", "2", "0x00", "0X1f"},
       {0x02, 0x04, 0x48, 0x02, 0x00, 0x1F, 0x0D, 0x0A},
       ""},
      {EncodeReadIic, {"COM3", "iic", "0x48", "0"}, {0x02, 0x04, 0x48, 0x00, 0x0D, 0x0A}, ""},
      // numberOfBytes is not compared with the bytes to send.
      {EncodeReadIic,
       {"COM3", "iic", "0x48", "255", "0xff"},
       {0x02, 0x04, 0x48, 0xFF, 0xFF, 0x0D, 0x0A},
       ""},
      {EncodeReadIic, {"COM3", "iic", "48", "2"}, {}, kDevice},
      {EncodeReadIic, {"COM3", "iic", "0x4", "2"}, {}, kDevice},
      {EncodeReadIic, {"COM3", "iic", "0x48 ", "2"}, {}, kDevice},
      {EncodeReadIic, {"COM3", "iic", "0x4g", "2"}, {}, kDevice},
      {EncodeReadIic, {"COM3", "iic", "0x48", "2", "31"}, {}, kData},
      {EncodeReadIic, {"COM3", "iic", "0x48", "2", "0x00", "0x1"}, {}, kData},
      {EncodeReadIic, {"COM3", "iic", "0x48", "x"}, {}, "numberOfBytes has to be number"},
      {EncodeReadIic,
       {"COM3", "iic", "0x48", "256"},
       {},
       "numberOfBytes has to be number between 0 and 255"},
      {EncodeReadIic,
       {"COM3", "iic", "0x48", "-1"},
       {},
       "numberOfBytes has to be number between 0 and 255"},
      {EncodeReadIic, {"COM3", "iic", "0x48"}, {}, "Invalid parameter count"},
  };
  Check(cases, std::size(cases));
}

// The chip select is checked after taking its low byte, so "266" (0x10A) goes out as 10.
TEST(ReadEncoders, SpiChipSelectTwoToTen) {
  const char* const kCs = "CS has to be number between 2 and 10";
  const Case cases[] = {
      {EncodeReadSpi, {"COM3", "spi", "10", "1"}, {0x02, 0x05, 0x0A, 0x01, 0x0D, 0x0A}, ""},
      {EncodeReadSpi,
       {"COM3", "spi", "2", "1", "0xAB"},
       {0x02, 0x05, 0x02, 0x01, 0xAB, 0x0D, 0x0A},
       ""},
      {EncodeReadSpi, {"COM3", "spi", "266", "1"}, {0x02, 0x05, 0x0A, 0x01, 0x0D, 0x0A}, ""},
      {EncodeReadSpi, {"COM3", "spi", "11", "1"}, {}, kCs},
      {EncodeReadSpi, {"COM3", "spi", "1", "1"}, {}, kCs},
      {EncodeReadSpi, {"COM3", "spi", "cs", "1"}, {}, "CS has to be number"},
      {EncodeReadSpi, {"COM3", "spi", "10", "1", "0x1"}, {}, "data to be send has to be hex codes"},
      {EncodeReadSpi, {"COM3", "spi", "10"}, {}, "Invalid parameter count"},
  };
  Check(cases, std::size(cases));
}

// The command holds two opcode bytes, an address, a count, 2042 data bytes and CR LF: 2048 bytes
// in all. Index 2045 is the last data byte and 2047 is LF. One more data byte is refused as a
// parameter count.
TEST(ReadEncoders, TransfersFillTheBufferAndNoMore) {
  for (const Encoder encoder : {EncodeReadIic, EncodeReadSpi}) {
    ReadParameters parameters = {"COM3", "x", "0x0A", "5"};
    // SPI takes a decimal chip select, so the hex address is replaced with "10".
    if (encoder == EncodeReadSpi) parameters[2] = "10";
    parameters.resize(4 + 2042, "0x55");
    Bytes sent;
    std::string message;
    sent = Encode({encoder, parameters, {}, ""}, message);
    ASSERT_EQ(message, "");
    ASSERT_EQ(sent.size(), 2048u);
    EXPECT_EQ(sent[2045], 0x55);
    EXPECT_EQ(sent[2047], 0x0A);

    parameters.push_back("0x55");
    EXPECT_EQ(Encode({encoder, parameters, {}, ""}, message), Bytes{});
    EXPECT_EQ(message, "Invalid parameter count");
  }
}

// The 0D 0A data bytes end the command early, so 0x01 never goes out.
TEST(ReadEncoders, BytesToSendThatFormALineEndCutTheCommandShort) {
  std::string message;
  EXPECT_EQ(Encode({EncodeReadIic, {"COM3", "iic", "0x48", "3", "0x0D", "0x0A", "0x01"}, {}, ""},
                   message),
            (Bytes{0x02, 0x04, 0x48, 0x03, 0x0D, 0x0A}));
}

// ParseTypeOfData matches case-insensitively, text giving 1 and number giving 2. A refusal sets
// the type to 2, and a trailing space is refused. ParseAnalogPinName maps "a0" to 14 and "a5" to
// 19, and gives 0 for "A0", "a6" and "a".
TEST(ReadEncoders, TypeOfDataAndAnalogPinNames) {
  int32_t type = 0;
  EXPECT_TRUE(ParseTypeOfData("TeXt", type));
  EXPECT_EQ(type, 1);
  EXPECT_TRUE(ParseTypeOfData("NUMBER", type));
  EXPECT_EQ(type, 2);
  type = 1;
  EXPECT_FALSE(ParseTypeOfData("text ", type));
  EXPECT_EQ(type, 2);
  EXPECT_FALSE(ParseTypeOfData("", type));

  EXPECT_EQ(ParseAnalogPinName("a0"), 14);
  EXPECT_EQ(ParseAnalogPinName("a5"), 19);
  EXPECT_EQ(ParseAnalogPinName("A0"), 0);
  EXPECT_EQ(ParseAnalogPinName("a6"), 0);
  EXPECT_EQ(ParseAnalogPinName("a"), 0);
}

}  // namespace
}  // namespace pinwright
