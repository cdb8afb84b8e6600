// The read family's replies: the decoder on its own, through a real exchange,
// and the unit conversions of an analog reading.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "board/device_manager.h"
#include "board/protocol/read.h"
#include "board/protocol/reply_decoders.h"
#include "fakes.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

struct Decoded {
  int32_t code;
  std::string text;
};

class ReadReply : public ::testing::Test {
 protected:
  // Decodes `reply` as the answer to a command with `code`; the buffer past
  // the reply holds `filler`, as an earlier read may have left it.
  Decoded Decode(uint8_t code, const Bytes& reply, int32_t mode = kTypeOfDataNumber,
                 uint8_t filler = 0xAA) {
    auto buffer = std::make_unique<ReplyBuffer>();
    buffer->fill(filler);
    std::copy(reply.begin(), reply.end(), buffer->begin());
    const uint8_t command[] = {kOpcodeRead, code, 0x0D, 0x0D, 0x0A};
    Decoded decoded{0, ""};
    decoded.code =
        DecodeReadReply(manager_, command, 3, Reply{*buffer, static_cast<uint32_t>(reply.size())},
                        decoded.text, mode);
    return decoded;
  }

  VirtualClock clock_;
  ScriptedTransport transport_;
  DeviceManager manager_{transport_, clock_};
};

// 02 03 AH AL, the count, the data, CR LF.
Bytes EepromReply(const Bytes& data) {
  return test::Framed({0x02, 0x03, 0x00, 0x00, static_cast<uint8_t>(data.size() >> 8),
                       static_cast<uint8_t>(data.size())},
                      data);
}

TEST_F(ReadReply, InputStateIsOneSignedByte) {
  const struct {
    uint8_t value;
    const char* text;
  } cases[] = {{0x01, "1"}, {0x00, "0"}, {0xFF, "-1"}, {0x80, "-128"}, {0x7F, "127"}};
  for (const auto& c : cases) {
    const Decoded d = Decode(kReadInputState, {0x02, 0x01, 0x0D, c.value, 0x0D, 0x0A});
    EXPECT_EQ(d.code, kNoError);
    EXPECT_EQ(d.text, c.text) << int{c.value};
  }
}

TEST_F(ReadReply, AnalogIsAnUnsignedBigEndianWord) {
  const struct {
    uint8_t high, low;
    const char* text;
  } cases[] = {{0x03, 0xFF, "1023"}, {0xFF, 0xFF, "65535"}, {0x00, 0x00, "0"}, {0x01, 0x00, "256"}};
  for (const auto& c : cases) {
    const Decoded d = Decode(kReadAnalog, {0x02, 0x02, 0x0E, c.high, c.low, 0x0D, 0x0A});
    EXPECT_EQ(d.code, kNoError);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(WordToText(c.high, c.low), c.text);
  }
}

TEST_F(ReadReply, AShortReplyReadsWhatNeverCameAsZero) {
  EXPECT_EQ(Decode(kReadInputState, {0x02, 0x01, 0x0D}).text, "0");
  EXPECT_EQ(Decode(kReadAnalog, {0x02, 0x02, 0x0E, 0x01}).text, "256");
  EXPECT_EQ(Decode(kReadAnalog, {0x02, 0x02}).text, "0");
}

TEST_F(ReadReply, EepromTextKeepsEveryByteNulsIncluded) {
  const Decoded d = Decode(kReadEeprom, EepromReply({'a', 0x00, 'b'}), kTypeOfDataText);
  EXPECT_EQ(d.code, kNoError);
  EXPECT_EQ(d.text, std::string("a\0b", 3));
  EXPECT_EQ(Decode(kReadEeprom, EepromReply({}), kTypeOfDataText).text, "");

  for (const size_t count : {200u, 256u}) {
    const Decoded block = Decode(kReadEeprom, EepromReply(Bytes(count, 'x')), kTypeOfDataText);
    EXPECT_EQ(block.code, kNoError);
    EXPECT_EQ(block.text, std::string(count, 'x'));
  }
}

TEST_F(ReadReply, EepromNumberIsSignedBigEndian) {
  const struct {
    Bytes data;
    const char* text;
  } cases[] = {
      {{}, "0"},
      {{0x80}, "-128"},
      {{0x7F}, "127"},
      {{0xFF, 0xFE}, "-2"},
      {{0x00, 0x00, 0x01, 0x00}, "256"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "9223372036854775807"},
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "-9223372036854775808"},
      // Of more than eight bytes the last eight count.
      {{0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, "1"},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(kReadEeprom, EepromReply(c.data), kTypeOfDataNumber);
    EXPECT_EQ(d.code, kNoError);
    EXPECT_EQ(d.text, c.text);
  }
}

TEST_F(ReadReply, AnEepromCountPastTheBytesReceivedIsNoRead) {
  Bytes cut = EepromReply(Bytes(16, 'x'));
  cut[4] = 0xFF;
  cut[5] = 0xFF;
  for (const int32_t mode : {kTypeOfDataText, kTypeOfDataNumber}) {
    const Decoded d = Decode(kReadEeprom, cut, mode, 'y');
    EXPECT_EQ(d.code, kInvalidResponse);
    EXPECT_EQ(d.text, "Could not parse response from Arduino");
  }
  // One byte short: the count says 4, the reply holds 3.
  const Decoded oneShort =
      Decode(kReadEeprom, {0x02, 0x03, 0x00, 0x00, 0x00, 0x04, 'a', 'b', 'c'}, kTypeOfDataText);
  EXPECT_EQ(oneShort.code, kInvalidResponse);
  // Exactly the bytes received, without a line end (a TCP reply need not have one).
  EXPECT_EQ(
      Decode(kReadEeprom, {0x02, 0x03, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'}, kTypeOfDataText)
          .text,
      "abc");
}

TEST_F(ReadReply, IicAndSpiAreNotDecodedAndLeaveTheResult) {
  for (const uint8_t code : {kReadIic, kReadSpi}) {
    auto buffer = std::make_unique<ReplyBuffer>();
    const uint8_t command[] = {kOpcodeRead, code, 0x48, 0x00, 0x0D, 0x0A};
    std::copy(command, command + sizeof command, buffer->begin());
    std::string text = "before";
    EXPECT_EQ(DecodeReadReply(manager_, command, 4, Reply{*buffer, sizeof command}, text,
                              kTypeOfDataText),
              kNotImplemented);
    EXPECT_EQ(text, "before");
  }
}

// Whatever a reply holds and however long it is, the decoder reads only the
// bytes received (two decodes that differ past them agree) and never past
// the buffer (AddressSanitizer watches its heap copy).
TEST_F(ReadReply, OnlyTheBytesReceivedDecide) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t code = kReadInputState; code <= kReadSpi; ++code) {
    for (const int32_t mode : {kTypeOfDataText, kTypeOfDataNumber}) {
      for (uint32_t length = 0; length <= kReplyBufferSize; length += (length < 300 ? 1 : 97)) {
        Bytes reply(length);
        for (auto& b : reply) b = static_cast<uint8_t>(byte(random));
        // Short replies hold no count; longer ones get counts from 0 up, just
        // below, at and past what fits, and the largest.
        std::vector<uint32_t> counts = {0};
        if (length > 5) {
          counts = {0,          1,          8,      length - 7,
                    length - 6, length - 5, 0xFFFF, static_cast<uint32_t>(byte(random)) * 256 + 7};
        }
        for (const uint32_t count : counts) {
          if (length > 5) {
            reply[4] = static_cast<uint8_t>(count >> 8);
            reply[5] = static_cast<uint8_t>(count);
          }
          const Decoded first = Decode(code, reply, mode, 0x00);
          const Decoded second = Decode(code, reply, mode, 0xFF);
          ASSERT_EQ(first.code, second.code) << int{code} << " length " << length;
          ASSERT_EQ(first.text, second.text) << int{code} << " length " << length;
        }
      }
    }
  }
}

TEST(ReadExchange, ASerialReplyIsDecodedByTheReadFamily) {
  VirtualClock clock;
  ScriptedTransport transport;
  DeviceManager manager{transport, clock};
  Connection board{"COM3"};
  board.serialHandle = 10;
  transport.arrivals[1] = {0x02, 0x02, 0x0E, 0x03, 0xFF, 0x0D, 0x0A};
  const uint8_t command[] = {0x02, 0x02, 0x0E, 0x0D, 0x0A};
  std::string result;
  EXPECT_EQ(manager.Transact(board, command, 5, result, kTypeOfDataNumber), kNoError);
  EXPECT_EQ(result, "1023");
}

TEST(ReadExchange, AWholeEepromOverTcpComesBackInPiecesOfOneReceive) {
  VirtualClock clock;
  ScriptedTransport transport;
  DeviceManager manager{transport, clock};
  Connection board("127.0.6.1");
  ASSERT_EQ(manager.Connect(board), kNoError);
  // 700 data bytes need 708 reply bytes, which a board's network stack hands
  // over in pieces.
  Bytes data(700, 'x');
  data[699] = 'y';
  const Bytes reply = EepromReply(data);
  for (size_t at = 0; at < reply.size(); at += 255) {
    transport.receives.push_back(
        {0, Bytes(reply.begin() + static_cast<std::ptrdiff_t>(at),
                  reply.begin() + static_cast<std::ptrdiff_t>(std::min(at + 255, reply.size())))});
  }
  const uint8_t command[] = {0x02, 0x03, 0x00, 0x00, 0x02, 0xBC, 0x0D, 0x0A};
  std::string result;
  EXPECT_EQ(
      manager.Transact(manager.FindConnection("127.0.6.1"), command, 8, result, kTypeOfDataText),
      kNoError);
  EXPECT_EQ(result, std::string(data.begin(), data.end()));
  EXPECT_EQ(transport.Count("send"), 1);
}

TEST(ReadConversions, TemperatureAndVoltageOfARawReading) {
  const struct {
    const char* raw;
    const char* temperature;
    const char* voltage;
  } cases[] = {{"0", "-0.500000", "0.000000"},
               {"205", "99.695503", "1.001955"},
               {"512", "249.744379", "2.502444"},
               {"1023", "499.500000", "5.000000"},
               {"65535", "32030.291789", "320.307918"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RawToTemperature(c.raw), c.temperature) << c.raw;
    EXPECT_EQ(RawToVoltage(c.raw), c.voltage) << c.raw;
  }
}

TEST(ReadConversions, TextThatIsNoReadingConvertsToNothing) {
  for (const char* raw : {"", "abc", "-", "1e999"}) {
    EXPECT_EQ(RawToTemperature(raw), std::nullopt) << raw;
  }
  for (const char* raw : {"", "abc", "2147483648"})
    EXPECT_EQ(RawToVoltage(raw), std::nullopt) << raw;
  // The voltage takes the low 16 bits of the integer it reads.
  EXPECT_EQ(RawToVoltage(" 66559x"), "5.000000");
  EXPECT_EQ(RawToTemperature(" 1023.0"), "499.500000");
}

}  // namespace
}  // namespace pinwright
