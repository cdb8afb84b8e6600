// The query replies: what each layout turns into, and that no decoder of a
// query or write reply ever depends on a byte the board did not send.
#include "board/protocol/query_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/reply_decoders.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;
using test::ScriptedTransport;
using test::VirtualClock;

// Board-info lines end in CR alone, not CR LF.
const std::string kCr = "\r";

// Decoded pairs a decoder's return code with the text it left.
struct Decoded {
  int32_t code;
  std::string result;
};

// Decodes `reply` (its first bytes echo 04 and the code) with the rest of
// the buffer filled with `fill`, as an earlier, longer read may leave it.
Decoded Decode(const Bytes& reply, uint8_t fill = 0xEE, const std::string& before = "") {
  // The whole buffer is filled first and the reply copied over its front. Only the first
  // reply.size() bytes, the count given to Reply, are real.
  ReplyBuffer buffer;
  buffer.fill(fill);
  std::copy(reply.begin(), reply.end(), buffer.begin());
  VirtualClock clock;
  ScriptedTransport transport;
  DeviceManager manager(transport, clock);
  // The query is rebuilt from the reply's second byte, or 0 for a reply of one byte, and passed
  // with length 3.
  const uint8_t command[] = {0x04, reply.size() > 1 ? reply[1] : uint8_t{0}, 0x0D, 0x0A, 0x00};
  // The result starts as `before`, so a test can see whether a failure overwrote it.
  Decoded out{0, before};
  out.code =
      DecodeQueryReply(manager, command, 3, Reply{buffer, static_cast<uint32_t>(reply.size())},
                       out.result, kTypeOfDataNumber);
  return out;
}

// Dropping the last two bytes when lineEnd is false leaves a reply that stops without its line
// end.
Bytes Query(uint8_t code, const Bytes& data, bool lineEnd = true) {
  Bytes reply = test::Framed({0x04, code}, data);
  if (!lineEnd) reply.resize(reply.size() - 2);
  return reply;
}

// The expected text has 14 digital lines "pin N: <digital>" followed by 6 analog lines "pin aN:
// <analog>".
std::string BoardInfoOf(const char* analog, const char* digital) {
  std::string text;
  for (int pin = 0; pin < 14; ++pin) text += "pin " + std::to_string(pin) + ": " + digital + kCr;
  for (int pin = 0; pin < 6; ++pin) text += "pin a" + std::to_string(pin) + ": " + analog + kCr;
  return text;
}

TEST(QueryReply, LayoutsAndTheirTexts) {
  // Twenty 0x01 bytes read as "none" for every pin.
  Bytes allNone(20, 0x01);
  Bytes mixed(20, 0x03);
  // Bytes 0x00 at pin 0 and 0x0F at a5 fall outside the 1 to 14 table, so those two pins read
  // "unknown". The others are 0x03, "digitalOutput".
  mixed[0] = 0x00;
  mixed[19] = 0x0F;
  std::string mixedText = BoardInfoOf("digitalOutput", "digitalOutput");
  mixedText.replace(0, std::string("pin 0: digitalOutput").size(), "pin 0: unknown");
  // The last line is rebuilt whole, so its CR is added back.
  mixedText.replace(mixedText.rfind("pin a5"), std::string::npos, "pin a5: unknown" + kCr);
  const std::string parseFailure = kCouldNotParse;

  // Each row gives a label, the received reply, and the expected code and text.
  const struct {
    const char* name;
    Bytes reply;
    int32_t code;
    std::string result;
  } cases[] = {
      {"firmware", Query(0x01, {0x01, 0x00, 0x00, 0x10}), 0, "1.0.0.16"},
      {"firmware bytes are signed", Query(0x01, {0x01, 0x02, 0xFF, 0x80}), 0, "1.2.-1.-128"},
      {"lantype none", Query(0x02, {0x01}), 0, "none"},
      {"lantype ethernet", Query(0x02, {0x02}), 0, "ethernet"},
      {"lantype wifi", Query(0x02, {0x03}), 0, "wifi"},
      {"lantype 04", Query(0x02, {0x04}), -22, parseFailure},
      {"lantype 00", Query(0x02, {0x00}), -22, parseFailure},
      {"ethernet", Query(0x03, {0xC0, 0xA8, 0x01, 0x14}), 0, "192.168.1.20"},
      {"code 4 reads an address", Query(0x04, {0xFF, 0xFF, 0xFF, 0x00}), 0, "255.255.255.0"},
      {"boardinfo", Query(0x05, allNone), 0, BoardInfoOf("none", "none")},
      {"boardinfo out of table", Query(0x05, mixed), 0, mixedText},
      {"lcd", Query(0x06, {0x0C, 0x0B, 0x05, 0x04, 0x03, 0x02}), 0,
       "RS=12;E=11;D4=5;D5=4;D6=3;D7=2"},
      {"lcd analog", Query(0x06, {0x0E, 0x0B, 0x05, 0x04, 0x03, 0x02}), 0,
       "RS=A0;E=11;D4=5;D5=4;D6=3;D7=2"},
      {"lcd 14 hex", Query(0x06, {0x14, 0x0B, 0x05, 0x04, 0x03, 0x02}), 0,
       "RS=;E=11;D4=5;D5=4;D6=3;D7=2"},
      {"lcd FF", Query(0x06, {0xFF, 0x0B, 0x05, 0x04, 0x03, 0x02}), 0,
       "RS=;E=11;D4=5;D5=4;D6=3;D7=2"},
      {"lcdenabled on", Query(0x07, {0x01}), 0, "1"},
      {"stepperenabled off", Query(0x09, {0x00}), 0, "0"},
      {"flag 02", Query(0x09, {0x02}), -22, parseFailure},
      {"steppersetting", Query(0x08, {0x08, 0x09, 0x0A, 0x0B}), 0, "IN1=8;IN2=9;IN3=10;IN4=11"},
      {"pinsetting", Query(0x0A, {0x05, 0x03}), 0, "digitalOutput"},
      {"pinsetting ignores the pin", Query(0x0A, {0x13, 0x0A}), 0, "ethernetShield"},
      {"pinsetting 00", Query(0x0A, {0x05, 0x00}), -22, "unknown"},
      {"code 11", Query(0x0B, {0x01}), -4, ""},
      {"code 12", Query(0x0C, {}), -4, ""},
      {"code 0", Query(0x00, {0x01}), -4, ""},
      {"code 20", Query(0x14, {0x01}), -4, ""},
      {"code FF", Query(0xFF, {}), -4, ""},
      {"mac", Query(0x0E, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}), 0, "DE:AD:BE:EF:1:2"},
      {"mac zeros", Query(0x0E, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}), 0, "0:A:0:0:0:0"},
      {"stepperspeed is little-endian", Query(0x0F, {0xE8, 0x03}), 0, "1000"},
      {"acceleration", Query(0x10, {0xFF, 0xFF}), 0, "65535"},
      {"maxspeed", Query(0x11, {0x00, 0x01}), 0, "256"},
      {"steppermode step", Query(0x12, {0x01}), 0, "step"},
      {"steppermode run", Query(0x12, {0x02}), 0, "run"},
      {"steppermode 03", Query(0x12, {0x03}), -22, ""},
      {"wifi", Query(0x13, {'h', 'o', 'm', 'e', 0x00}), 0, "home"},
      {"wifi without 00", Query(0x13, {'h', 'o', 'm', 'e'}), 0, "home\r\n"},
      {"wifi empty", Query(0x13, {0x00, 'x'}), 0, ""},
      {"code 13 as wifi", Query(0x0D, {'n', 'e', 't', 0x00}), 0, "net"},
      // Shorter than the layout: what did not arrive reads as 00.
      {"short firmware", Query(0x01, {0x01, 0x02}, false), 0, "1.2.0.0"},
      {"short flag", Query(0x07, {}, false), 0, "0"},
      {"short mac", Query(0x0E, {0xAB}, false), 0, "AB:0:0:0:0:0"},
      {"short stepper number", Query(0x0F, {0x05}, false), 0, "5"},
      {"short pinsetting", Query(0x0A, {0x05}, false), -22, "unknown"},
      {"short lcd", Query(0x06, {0x0C}, false), 0, "RS=12;E=0;D4=0;D5=0;D6=0;D7=0"},
      {"short wifi", Query(0x13, {}, false), 0, ""},
  };
  for (const auto& c : cases) {
    // Every case runs over three fills. Since only the reply's bytes count, the result must not
    // change with the fill. For example, "short firmware" must read its two missing bytes as 0
    // even under 0xEE.
    for (const uint8_t fill : {0x00, 0x01, 0xEE}) {
      const Decoded got = Decode(c.reply, fill);
      EXPECT_EQ(got.code, c.code) << c.name;
      EXPECT_EQ(got.result, c.result) << c.name << " (fill " << int{fill} << ")";
    }
  }
}

// A steppermode byte of 03, code 0x0B with no data and the unknown code 0x40 all leave the result
// untouched. A firmware reply that decodes replaces the result rather than appending to it.
TEST(QueryReply, TheFailuresThatKeepTheResultLeaveItAsItWas) {
  EXPECT_EQ(Decode(Query(0x12, {0x03}), 0, "before").result, "before");
  EXPECT_EQ(Decode(Query(0x0B, {}), 0, "before").result, "before");
  EXPECT_EQ(Decode(Query(0x40, {}), 0, "before").result, "before");
  EXPECT_EQ(Decode(Query(0x01, {1, 2, 3, 4}), 0, "before").result, "1.2.3.4") << "replaced whole";
}

TEST(QueryReply, FlagAndWordHelpersReadAnyPosition) {
  // The buffer is zeroed and the count is 10, so indices 0 to 9 are the received bytes.
  ReplyBuffer buffer{};
  buffer[7] = 0x01;
  buffer[8] = 0x34;
  buffer[9] = 0x12;
  const Reply reply{buffer, 10};
  std::string text;
  EXPECT_EQ(DecodeFlagByte(reply, 7, kTypeOfDataNumber, text), 0);
  EXPECT_EQ(text, "1");
  // Bytes 34 12 read little-endian give 0x1234 = 4660.
  EXPECT_EQ(DecodeWordLittleEndian(reply, 8, text), 0);
  EXPECT_EQ(text, "4660");
  // A byte of 0x34 is neither 00 nor 01, so it is refused.
  EXPECT_EQ(DecodeFlagByte(reply, 8, kTypeOfDataNumber, text), kInvalidResponse);
  EXPECT_EQ(text, kCouldNotParse);
  // The word at 9 takes 0x12 as its low byte, and the unreceived byte 10 counts as 00, giving 18.
  EXPECT_EQ(DecodeWordLittleEndian(reply, 9, text), 0) << "byte 10 was not received";
  EXPECT_EQ(text, "18");
}

// Every code and every length of a query and of a write reply, each decoded
// twice over a buffer that differs past the received count: a decoder that
// reads a byte it was not given answers differently (or trips
// AddressSanitizer past the buffer). Every other length uses bytes without a
// 00, so the texts run to the end. The write names the line that the reply's
// byte 2 repeats in one buffer and not in the other.
TEST(ReplyDecoders, NoDecoderUsesABytePastTheReply) {
  // A fixed seed keeps the random buffers the same on every run.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::vector<uint8_t> pools[2] = {std::vector<uint8_t>(kReplyBufferSize),
                                   std::vector<uint8_t>(kReplyBufferSize)};
  // XOR with 0xFF makes every inverted byte differ from its pool byte.
  std::vector<uint8_t> inverted[2] = {pools[0], pools[1]};
  // The buffers sit on the heap, so AddressSanitizer can flag a read past their end.
  auto first = std::make_unique<ReplyBuffer>();
  auto second = std::make_unique<ReplyBuffer>();
  VirtualClock clock;
  ScriptedTransport transport;
  DeviceManager manager(transport, clock);
  for (int code = 0; code < 256; ++code) {
    for (int p = 0; p < 2; ++p) {
      for (uint32_t i = 0; i < kReplyBufferSize; ++i) {
        const auto value = static_cast<uint8_t>(anyByte(random));
        // Pool 1 replaces 00 with 01 so that it holds no 00 byte at all.
        pools[p][i] = (p == 1 && value == 0) ? 0x01 : value;
        inverted[p][i] = static_cast<uint8_t>(pools[p][i] ^ 0xFF);
      }
      // Setting bytes 0 and 1 to 04 and the code makes every reply echo the query it answers.
      pools[p][0] = inverted[p][0] = 0x04;
      pools[p][1] = inverted[p][1] = static_cast<uint8_t>(code);
    }
    const uint8_t query[] = {0x04, static_cast<uint8_t>(code), 0x0D, 0x0A, 0x00};
    // The length runs from 0 to kReplyBufferSize inclusive. Even lengths use pool 0 and odd
    // lengths use pool 1, the one without 00.
    for (uint32_t length = 0; length <= kReplyBufferSize; ++length) {
      const auto& pool = pools[length % 2];
      const auto& other = inverted[length % 2];
      // The first buffer is the whole pool.
      std::memcpy(first->data(), pool.data(), kReplyBufferSize);
      std::memcpy(second->data(), pool.data(), length);
      // The second buffer keeps the first `length` bytes and takes inverted bytes after them, so
      // every byte past the count differs between the two.
      std::memcpy(second->data() + length, other.data() + length, kReplyBufferSize - length);
      // The write repeats pool byte 2. When the length is 2 or less, byte 2 of the second buffer
      // is inverted, so that buffer no longer matches the write.
      const uint8_t write[] = {0x03, static_cast<uint8_t>(code), pool[2], 0x0D, 0x0A};
      // The lambda decodes both buffers and compares code and text. Its return value lets
      // ASSERT_TRUE stop at the first mismatch instead of reporting every code and length.
      const auto expectSame = [&](const char* family, const auto& decode) {
        std::string a;
        std::string b;
        const int32_t codeA = decode(Reply{*first, length}, a);
        const int32_t codeB = decode(Reply{*second, length}, b);
        EXPECT_EQ(codeA, codeB) << family << " code " << code << " length " << length;
        EXPECT_EQ(a, b) << family << " code " << code << " length " << length;
        return codeA == codeB && a == b;
      };
      ASSERT_TRUE(expectSame("query", [&](const Reply& reply, std::string& text) {
        return DecodeQueryReply(manager, query, 3, reply, text, kTypeOfDataNumber);
      }));
      ASSERT_TRUE(expectSame("write", [&](const Reply& reply, std::string& text) {
        return DecodeWriteReply(manager, write, 3, reply, text);
      }));
    }
  }
}

}  // namespace
}  // namespace pinwright
