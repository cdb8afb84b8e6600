// The value encoders of the set commands: the bytes each value becomes, the
// values each refuses, and what a refusal leaves behind.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/set.h"
#include "fakes.h"

namespace pinwright {
namespace {

using test::Bytes;

using Encoder = int32_t (*)(DeviceManager&, const std::string&, CommandBuffer&, int32_t);

// One row of the table below: the encoder to call, the text handed to it, and the bytes it must
// write from index 2; an empty valueBytes selects the refusal check in ExpectFrame.
struct EncoderCase {
  const char* name;
  Encoder encoder;
  std::string value;
  Bytes valueBytes;  // empty: refused
};

// Labels each row in failure messages, e.g. word "12abc", so a failing row in the shared loop can
// be told apart.
std::ostream& operator<<(std::ostream& out, const EncoderCase& c) {
  return out << c.name << " \"" << c.value << '"';
}

// The empty byte list that sends ExpectFrame down its refusal branch: code -50 and the stored
// length left alone.
const Bytes kRefused = {};

// Runs each set encoder on a shared CommandBuffer and manager, then reads back the bytes and the
// length the encoder left behind.
class SetEncoders : public ::testing::Test {
 protected:
  // Fills the buffer with 0xAA so each byte an encoder writes stands out against the filler, and
  // puts a 0x05 0x01 set-command head in front of the start index 2 the tests encode at.
  SetEncoders() {
    command_.fill(0xAA);
    command_[0] = 0x05;
    command_[1] = 0x01;
  }

  // Encodes at start 2; checks the frame around the value bytes and the
  // stored length, or that a refusal stored nothing.
  void Expect(Encoder encoder, const std::string& value, const Bytes& valueBytes,
              const std::string& what) {
    // -7 is the untouched marker, so a refusal that still stored a length, or a success that
    // stored none, fails the check below.
    manager_.lastCommandLength = -7;
    ExpectFrame(encoder(manager_, value, command_, 2), valueBytes, what);
  }
  // The same for the `code` of an encoder that ran at start 2 after the
  // stored length was set to -7.
  void ExpectFrame(int32_t code, const Bytes& valueBytes, const std::string& what) {
    // Refusal branch: only the code and the untouched length are checked, not the buffer.
    if (valueBytes.empty()) {
      EXPECT_EQ(code, -50) << what;
      EXPECT_EQ(manager_.lastCommandLength, -7) << what;
      return;
    }
    // ASSERT rather than EXPECT, so a failed encode returns here before the slices below compare
    // bytes the encoder never wrote.
    ASSERT_EQ(code, 0) << what;
    // For word "1000", k = 2: bytes 2..3 must be 03 E8, bytes 4..6 must be 0D 0A 00, and the
    // stored length must be 4 + 2 = 6.
    const size_t k = valueBytes.size();
    EXPECT_EQ(Bytes(command_.begin() + 2, command_.begin() + 2 + static_cast<ptrdiff_t>(k)),
              valueBytes)
        << what;
    EXPECT_EQ(Bytes(command_.begin() + 2 + static_cast<ptrdiff_t>(k),
                    command_.begin() + 5 + static_cast<ptrdiff_t>(k)),
              (Bytes{0x0D, 0x0A, 0x00}))
        << what;
    // The length covers the two head bytes, the value and CR LF, but not the trailing 00 after
    // them.
    EXPECT_EQ(manager_.lastCommandLength, static_cast<int32_t>(4 + k)) << what;
  }

  test::ScriptedTransport transport_;
  test::VirtualClock clock_;
  // manager_ is built from transport_ and clock_, so both must stay declared above it: members are
  // initialised in declaration order.
  DeviceManager manager_{transport_, clock_};
  CommandBuffer command_{};
};

TEST_F(SetEncoders, ValuesAndRefusals) {
  // Worked values: 1000 is 0x03E8, high byte first; 65536 keeps only its low 16 bits, 0x0000;
  // "12abc" reads the leading 12 as 0x000C; "0x10" stops at the x and reads 0; "2147483648" is
  // past the int32 range and is refused. In IPv4, 300 & 0xFF = 0x2C. The pin name a0 is 0x0E, and
  // a1 to a5 follow it. In the display and stepper keys, the last value of a repeated key wins,
  // and keys left unnamed keep their default pins, as in the rs=... and in1=... rows.
  const EncoderCase cases[] = {
      // Booleans: the one byte "0" or "1", nothing else.
      {"boolean", EncodeSetBoolean, "1", {0x01}},
      {"boolean", EncodeSetBoolean, "0", {0x00}},
      {"boolean", EncodeSetBoolean, "01", kRefused},
      {"boolean", EncodeSetBoolean, "true", kRefused},
      {"boolean", EncodeSetBoolean, " 1", kRefused},
      {"boolean", EncodeSetBoolean, "", kRefused},
      // Words: decimal, low 16 bits big-endian.
      {"word", EncodeSetWord, "1000", {0x03, 0xE8}},
      {"word", EncodeSetWord, "-1", {0xFF, 0xFF}},
      {"word", EncodeSetWord, "65535", {0xFF, 0xFF}},
      {"word", EncodeSetWord, "65536", {0x00, 0x00}},
      {"word", EncodeSetWord, "12abc", {0x00, 0x0C}},
      {"word", EncodeSetWord, "0x10", {0x00, 0x00}},
      {"word", EncodeSetWord, "010", {0x00, 0x0A}},
      {"word", EncodeSetWord, " \t+300", {0x01, 0x2C}},
      {"word", EncodeSetWord, "-2147483648", {0x00, 0x00}},
      {"word", EncodeSetWord, "2147483648", kRefused},
      {"word", EncodeSetWord, "abc", kRefused},
      {"word", EncodeSetWord, "-", kRefused},
      {"word", EncodeSetWord, "", kRefused},
      // IPv4: four pieces, low 8 bits each, later pieces unread.
      {"ip", EncodeSetIpAddress, "192.168.1.20", {0xC0, 0xA8, 0x01, 0x14}},
      {"ip", EncodeSetIpAddress, "192.168.1.300", {0xC0, 0xA8, 0x01, 0x2C}},
      {"ip", EncodeSetIpAddress, "192.168.001.020", {0xC0, 0xA8, 0x01, 0x14}},
      {"ip", EncodeSetIpAddress, "10.0.0.1.extra", {0x0A, 0x00, 0x00, 0x01}},
      {"ip", EncodeSetIpAddress, "-1.256.0.0", {0xFF, 0x00, 0x00, 0x00}},
      {"ip", EncodeSetIpAddress, "192.168.1", kRefused},
      {"ip", EncodeSetIpAddress, "1..2.3", kRefused},
      {"ip", EncodeSetIpAddress, "1.2.3.x", kRefused},
      {"ip", EncodeSetIpAddress, "", kRefused},
      // Network type and stepper mode: lower-case names only.
      {"lantype", EncodeSetLanType, "none", {0x01}},
      {"lantype", EncodeSetLanType, "ethernet", {0x02}},
      {"lantype", EncodeSetLanType, "wifi", {0x03}},
      {"lantype", EncodeSetLanType, "Ethernet", kRefused},
      {"lantype", EncodeSetLanType, "wifi ", kRefused},
      {"steppermode", EncodeSetStepperMode, "step", {0x01}},
      {"steppermode", EncodeSetStepperMode, "run", {0x02}},
      {"steppermode", EncodeSetStepperMode, "STEP", kRefused},
      {"steppermode", EncodeSetStepperMode, "", kRefused},
      // Wi-Fi pins: exactly two parts, keys in any case and order.
      {"wifisetting", EncodeSetWifiSetting, "rx=2;tx=3", {0x02, 0x03}},
      {"wifisetting", EncodeSetWifiSetting, "tx=3;rx=2", {0x02, 0x03}},
      {"wifisetting", EncodeSetWifiSetting, "RX=a0;Tx=A1", {0x0E, 0x0F}},
      {"wifisetting", EncodeSetWifiSetting, "rx=2", kRefused},
      {"wifisetting", EncodeSetWifiSetting, "rx=2;tx=3;", kRefused},
      {"wifisetting", EncodeSetWifiSetting, "rx=2;tx =3", kRefused},
      {"wifisetting", EncodeSetWifiSetting, "rx=2;tx= 3", kRefused},
      {"wifisetting", EncodeSetWifiSetting, "rx=2;cs=3", kRefused},
      {"wifisetting", EncodeSetWifiSetting, "rx=2;tx=20", kRefused},
      // MAC: six pairs of hex digits, ":" or "-" between them.
      {"mac", EncodeSetMacAddress, "12:34:56:78:9a:BC", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"mac", EncodeSetMacAddress, "12-34:56-78:9A:bc", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
      {"mac", EncodeSetMacAddress, "1:2:3:4:5:6", kRefused},
      {"mac", EncodeSetMacAddress, "12:34:56:78:9a:bc ", kRefused},
      {"mac", EncodeSetMacAddress, " 12:34:56:78:9a:bc", kRefused},
      {"mac", EncodeSetMacAddress, "12:34:56:78:9a:bc:de", kRefused},
      {"mac", EncodeSetMacAddress, "12:34:56:78:9a.bc", kRefused},
      {"mac", EncodeSetMacAddress, "12:34:56:78:9g:bc", kRefused},
      // Display pins: empty for the defaults, else six key=pin parts.
      {"lcdsetting", EncodeSetLcdSetting, "", {0x0C, 0x0B, 0x05, 0x04, 0x03, 0x02}},
      {"lcdsetting",
       EncodeSetLcdSetting,
       "RS=7;E=8;D4=9;D5=10;D6=11;D7=12",
       {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}},
      {"lcdsetting",
       EncodeSetLcdSetting,
       "d7=a5;d6=A4;d5=a3;d4=a2;e=a1;rs=a0",
       {0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13}},
      {"lcdsetting",
       EncodeSetLcdSetting,
       "rs=1;rs=2;rs=3;rs=4;rs=5;rs=6",
       {0x06, 0x0B, 0x05, 0x04, 0x03, 0x02}},
      {"lcdsetting", EncodeSetLcdSetting, "rs=1;e=2;d4=3;d5=4;d6=5", kRefused},
      {"lcdsetting", EncodeSetLcdSetting, "rs=1;e=2;d4=3;d5=4;d6=5;d7=6;", kRefused},
      {"lcdsetting", EncodeSetLcdSetting, "rs=;e=2;d4=3;d5=4;d6=5;d7=6", kRefused},
      {"lcdsetting", EncodeSetLcdSetting, "=12;e=2;d4=3;d5=4;d6=5;d7=6", kRefused},
      {"lcdsetting", EncodeSetLcdSetting, "rs=1=2;e=2;d4=3;d5=4;d6=5;d7=6", kRefused},
      {"lcdsetting", EncodeSetLcdSetting, "rs=1;e=2;d4=3;d5=4;d6=5;d8=6", kRefused},
      // Stepper pins: exactly four key=pin parts.
      {"steppersetting",
       EncodeSetStepperSetting,
       "in1=2;in2=3;in3=4;in4=5",
       {0x02, 0x03, 0x04, 0x05}},
      {"steppersetting",
       EncodeSetStepperSetting,
       "IN4=A0;IN3=A1;IN2=A2;IN1=A3",
       {0x11, 0x10, 0x0F, 0x0E}},
      {"steppersetting",
       EncodeSetStepperSetting,
       "in1=2;in1=3;in1=4;in1=5",
       {0x05, 0x09, 0x0A, 0x0B}},
      {"steppersetting", EncodeSetStepperSetting, "", kRefused},
      {"steppersetting", EncodeSetStepperSetting, "in1=2;in2=3;in3=4", kRefused},
      {"steppersetting", EncodeSetStepperSetting, "in1=2;in2=3;in3=4;in5=5", kRefused},
      {"steppersetting", EncodeSetStepperSetting, "in1=2;in2=3;in3=4;in4=03", kRefused},
  };
  for (const EncoderCase& c : cases) {
    std::ostringstream what;
    what << c;
    // Refilled for each row, so the bytes of the row before cannot pass as this row's frame.
    command_.fill(0xAA);
    Expect(c.encoder, c.value, c.valueBytes, what.str());
  }
}

TEST_F(SetEncoders, LcdSettingWithAWrongPartCountLeavesTheBufferAlone) {
  // Two parts where six are needed: refused.
  EXPECT_EQ(EncodeSetLcdSetting(manager_, "rs=1;e=2", command_, 2), -50);
  // Index 2 is the first value byte and 7 the sixth; both still hold the filler, so the part count
  // is checked before any pin is written.
  EXPECT_EQ(command_[2], 0xAA);
  EXPECT_EQ(command_[7], 0xAA);
}

TEST_F(SetEncoders, WifiSettingWithARepeatedKeyLeavesTheOtherPinAsItWas) {
  command_.fill(0x00);
  // Both parts name rx, so the second wins (3). Nothing ever writes the tx byte at index 3, so it
  // keeps the 0x00 from the fill, and the encode still succeeds.
  ASSERT_EQ(EncodeSetWifiSetting(manager_, "rx=2;rx=3", command_, 2), 0);
  EXPECT_EQ(command_[2], 0x03);
  EXPECT_EQ(command_[3], 0x00);
}

// Worked values: a2 is pin 0x10 and A5 is 0x13. Mode names are matched in any case, and the second
// byte is the mode: none 1, digitalinput 2, digitaloutput 3, analoginput 4, analogoutput 5, servo
// 9, internalPullup 12. Analog output is taken on pin 3 but refused on 4 and 12, and analog input
// is refused on 13. Pin 20, the name b1 and the leading zero in "03" are all refused.
TEST_F(SetEncoders, PinSettingChecksPinModeAndTheirPairing) {
  const struct {
    const char* pin;
    const char* mode;
    Bytes valueBytes;
  } cases[] = {
      {"3", "analogoutput", {0x03, 0x05}},
      {"a2", "AnalogInput", {0x10, 0x04}},
      {"A5", "analoginput", {0x13, 0x04}},
      {"13", "DigitalOutput", {0x0D, 0x03}},
      {"2", "servo", {0x02, 0x09}},
      {"A0", "servo", {0x0E, 0x09}},
      {"0", "none", {0x00, 0x01}},
      {"7", "internalPullup", {0x07, 0x0C}},
      {"19", "digitalinput", {0x13, 0x02}},
      {"4", "analogoutput", kRefused},
      {"12", "analogoutput", kRefused},
      {"13", "analoginput", kRefused},
      {"3", "wifiRx", kRefused},
      {"3", "lcd", kRefused},
      {"3", "digital output", kRefused},
      {"20", "none", kRefused},
      {"b1", "none", kRefused},
      {"03", "none", kRefused},
      {"", "none", kRefused},
  };
  for (const auto& c : cases) {
    command_.fill(0xAA);
    // ExpectFrame is called directly here, not through Expect, so each row sets the untouched
    // marker itself.
    manager_.lastCommandLength = -7;
    ExpectFrame(EncodeSetPinSetting(manager_, c.pin, c.mode, command_, 2), c.valueBytes,
                std::string(c.pin) + " " + c.mode);
  }
}

TEST_F(SetEncoders, TextsUpToTheBufferEndAndNoFurther) {
  // Empty text still writes a 00 lead byte and a 00 terminator: 2 + 1 + 0 + 1 + 2 = length 6.
  ASSERT_EQ(EncodeSetText(manager_, "", command_, 2), 0);
  EXPECT_EQ(Bytes(command_.begin(), command_.begin() + 7),
            (Bytes{0x05, 0x01, 0x00, 0x00, 0x0D, 0x0A, 0x00}));
  EXPECT_EQ(manager_.lastCommandLength, 6);

  ASSERT_EQ(EncodeSetText(manager_, "home", command_, 2), 0);
  // "home": 2 head bytes + 1 lead + 4 + 1 terminator + CR LF = 10.
  EXPECT_EQ(Bytes(command_.begin() + 2, command_.begin() + 11),
            (Bytes{0x00, 'h', 'o', 'm', 'e', 0x00, 0x0D, 0x0A, 0x00}));
  EXPECT_EQ(manager_.lastCommandLength, 10);

  // kMaxSetText is the longest text accepted, 2041 characters, checked on the next line.
  const std::string longest(kMaxSetText, 'x');
  ASSERT_EQ(longest.size(), 2041U);
  ASSERT_EQ(EncodeSetText(manager_, longest, command_, 2), 0);
  // 2 + 1 + 2041 + 1 + 2 = 2047, with the uncounted trailing 00 landing at index 2047.
  EXPECT_EQ(manager_.lastCommandLength, 2047);
  // Index 2 + 1 + 2041 = 2044 is the text's terminator, followed by CR at 2045 and LF at 2046.
  EXPECT_EQ(command_[2 + 1 + 2041], 0x00);
  EXPECT_EQ(command_[2045], 0x0D);
  EXPECT_EQ(command_[2046], 0x0A);
  EXPECT_EQ(command_[2047], 0x00) << "the trailing 00 is the buffer's last byte";

  // Cutting it would store another name or password: refused whole.
  manager_.lastCommandLength = -7;
  // One character more would push the trailing 00 to index 2048, so the whole text is refused with
  // -50.
  EXPECT_EQ(EncodeSetText(manager_, longest + "y", command_, 2), -50);
  EXPECT_EQ(manager_.lastCommandLength, -7);
}

TEST_F(SetEncoders, NumbersReadTheSameUnderADecimalCommaLocale) {
  // The name is copied into a string because the text setlocale returns may be overwritten by the
  // next setlocale call.
  const char* const previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  // When the machine lacks this locale, the test is skipped, and that failed setlocale call leaves
  // the current locale unchanged.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  Expect(EncodeSetWord, "1000", {0x03, 0xE8}, "word");
  // Under this locale 1.000 groups to one thousand, but the encoder stops at the dot and stores 1,
  // so number reading does not follow the locale.
  Expect(EncodeSetWord, "1.000", {0x00, 0x01}, "word with a grouping dot");
  Expect(EncodeSetIpAddress, "192.168.1.20", {0xC0, 0xA8, 0x01, 0x14}, "ip");
  Expect(EncodeSetMacAddress, "de:ad:BE:EF:01:02", {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}, "mac");
  // Restores the saved locale so later tests in the process parse as before.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace pinwright
