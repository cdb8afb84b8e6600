// Board pins and pin functions: wire numbers and their names in texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pinwright {

// 0..13 digital pins "0".."13"; 14..19 analog pins "A0".."A5".
inline constexpr int32_t kFirstAnalogPin = 14;
inline constexpr int32_t kLastPin = 19;

// The pins that can produce PWM.
inline constexpr std::array<int32_t, 6> kPwmPins = {3, 5, 6, 9, 10, 11};
bool IsPwmPin(int32_t pin);

// "0".."13", "A0".."A5", or "" for any other number (a negative one included).
std::string PinName(uint32_t pin);
// "0".."19" without leading zeros, or "a0".."a5" in either case; else -1.
int32_t PinFromName(std::string text);
// Writes the pin named by `text` as one byte at buffer[offset]; false (and
// nothing written) when the text names no pin.
bool EncodePinByte(std::string text, uint8_t* buffer, int32_t offset);

// The name a board reports for a pin function, or "unknown".
std::string PinModeName(int8_t mode);
// The code of a settable pin function, named in lower case; else -1.
int32_t PinModeFromName(const std::string& name);

}  // namespace pinwright
