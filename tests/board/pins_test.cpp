/*
 * Tests the pin helpers in both directions: pin names to numbers and back, the one-byte pin
 * encoder, the pin-function code table with the names that can set a function, and the PWM pin
 * set. Each test feeds a table of inputs and checks the exact result, including the value returned
 * on refusal.
 */
#include "board/pins.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

namespace pinwright {
namespace {

// The cases pin down the accepted names: a decimal 0 to 19 with no leading zero, sign or space, or
// an a or A followed by one digit 0 to 5, which maps to 14 plus that digit. For example, "A3"
// gives 14 + 3 = 17. Every other text gives -1.
TEST(Pins, NamesToNumbers) {
  const struct {
    const char* text;
    int32_t pin;
  } cases[] = {{"0", 0},   {"9", 9},   {"13", 13}, {"17", 17}, {"19", 19}, {"A3", 17}, {"a3", 17},
               {"A0", 14}, {"a5", 19}, {"A6", -1}, {"20", -1}, {"03", -1}, {" 3", -1}, {"3 ", -1},
               {"", -1},   {"-1", -1}, {"+3", -1}, {"1x", -1}, {"a", -1},  {"aa0", -1}};
  // The quotes in the trace make an empty or space-padded name visible when a case fails.
  for (const auto& c : cases) EXPECT_EQ(PinFromName(c.text), c.pin) << '"' << c.text << '"';
}

TEST(Pins, NumbersToNames) {
  EXPECT_EQ(PinName(0), "0");
  EXPECT_EQ(PinName(13), "13");
  EXPECT_EQ(PinName(14), "A0");
  EXPECT_EQ(PinName(19), "A5");
  // Pin 20 lies one past the last analog pin, so it has no name.
  EXPECT_EQ(PinName(20), "");
  // The casts turn 0xFF into int8_t -1, then int32_t -1, then uint32_t 4294967295. That huge pin
  // must name as empty, like any other pin out of range.
  EXPECT_EQ(PinName(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(0xFF)))), "")
      << "a reply byte FF read as signed";
  // The round trip over every valid pin checks that the two directions agree.
  for (uint32_t pin = 0; pin <= 19; ++pin) EXPECT_EQ(PinFromName(PinName(pin)), int32_t(pin));
}

TEST(Pins, EncodePinByteWritesOnlyAcceptedPins) {
  // The 0xAA in every byte shows which bytes the encoder touched.
  std::array<uint8_t, 4> buffer = {0xAA, 0xAA, 0xAA, 0xAA};
  // "A0" is pin 14, so 0x0E must land at index 2 and nowhere else.
  EXPECT_TRUE(EncodePinByte("A0", buffer.data(), 2));
  EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0xAA, 0xAA, 0x0E, 0xAA}));
  // A refused name must leave the buffer exactly as the previous call left it.
  EXPECT_FALSE(EncodePinByte("x", buffer.data(), 1));
  EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0xAA, 0xAA, 0x0E, 0xAA}));
}

// Every pin function: the name a board's code reads as, and the lower-case
// name that sets it where it can be set.
TEST(Pins, EveryModeCodeNameAndSettableName) {
  // Each row gives a function code, the name it reads as, and the lower-case name that sets it.
  const struct {
    int8_t code;
    const char* name;
    const char* setAs;  // nullptr: cannot be set by name
  } modes[] = {{1, "none", "none"},
               {2, "digitalInput", "digitalinput"},
               {3, "digitalOutput", "digitaloutput"},
               {4, "analogInput", "analoginput"},
               {5, "analogOutput", "analogoutput"},
               {6, "iic", nullptr},
               {7, "lcd", nullptr},
               {8, "stepper", nullptr},
               {9, "servo", "servo"},
               {10, "ethernetShield", nullptr},
               {11, "spi", nullptr},
               {12, "internalPullup", "internalpullup"},
               {13, "wifiRx", nullptr},
               {14, "wifiTx", nullptr}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    EXPECT_EQ(PinModeName(mode.code), mode.name);
    if (mode.setAs != nullptr) {
      EXPECT_EQ(PinModeFromName(mode.setAs), mode.code);
    } else {
      // For a function that cannot be set, neither its display name nor its lower-cased form may
      // map back to the code.
      EXPECT_EQ(PinModeFromName(mode.name), -1);
      std::string lower = mode.name;
      // Casting to unsigned char before std::tolower keeps a negative char value from being
      // passed, which is undefined behaviour.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(PinModeFromName(lower), -1);
    }
  }
  // Codes outside 1 to 14 read as "unknown", including both int8_t extremes.
  for (const int8_t other : {0, 15, -1, 127, -128}) EXPECT_EQ(PinModeName(other), "unknown");
  // Set names are matched exactly, as the caller lower-cases them.
  for (const char* refused : {"digitalInput", "Servo", "unknown", "", "none ", " none"}) {
    // Mixed case, padded names, the fallback text "unknown" and the empty string all map to -1.
    EXPECT_EQ(PinModeFromName(refused), -1) << '"' << refused << '"';
  }
}

TEST(Pins, PwmPinsAreExactlyTheSix) {
  // The range runs from -2 to 20, so it covers one step past each end of the valid pins 0 to 19.
  for (int32_t pin = -2; pin <= 20; ++pin) {
    const bool expected = pin == 3 || pin == 5 || pin == 6 || pin == 9 || pin == 10 || pin == 11;
    EXPECT_EQ(IsPwmPin(pin), expected) << pin;
  }
  // Every entry of kPwmPins must also be accepted by IsPwmPin.
  for (const int32_t pin : kPwmPins) EXPECT_TRUE(IsPwmPin(pin));
}

}  // namespace
}  // namespace pinwright
