/*
 * Maps board pin numbers to their text names and back, and pin-function codes to the names a board
 * reports or a user may set. PinFromName lowers its text first, so EncodePinByte accepts either
 * case, while PinModeFromName compares exactly and needs lower case from its caller.
 */
#include "board/pins.h"

#include <utility>

#include "board/protocol/ascii_text.h"

namespace pinwright {
namespace {

// Indexed by the function code a board reports; entry 0 answers any code outside 1 to 14.
constexpr std::array<const char*, 15> kModeNames = {"unknown",
                                                    "none",
                                                    "digitalInput",
                                                    "digitalOutput",
                                                    "analogInput",
                                                    "analogOutput",
                                                    "iic",
                                                    "lcd",
                                                    "stepper",
                                                    "servo",
                                                    "ethernetShield",
                                                    "spi",
                                                    "internalPullup",
                                                    "wifiRx",
                                                    "wifiTx"};

struct SettableMode {
  const char* name;
  int32_t code;
};
// Only these codes may be set by name, each the index of its name in kModeNames; lookup compares
// exactly, hence the lower-case names.
constexpr std::array<SettableMode, 7> kSettableModes = {{{"none", 1},
                                                         {"digitalinput", 2},
                                                         {"digitaloutput", 3},
                                                         {"analoginput", 4},
                                                         {"analogoutput", 5},
                                                         {"servo", 9},
                                                         {"internalpullup", 12}}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Bit n of the mask marks pin n; the range test keeps the shift within 0 to 11.
bool IsPwmPin(int32_t pin) { return pin >= 0 && pin < 12 && ((0xE68 >> pin) & 1) != 0; }

std::string PinName(uint32_t pin) {
  // A negative pin, cast to unsigned, fails both tests and yields the empty string.
  if (pin < static_cast<uint32_t>(kFirstAnalogPin)) return std::to_string(pin);
  if (pin <= static_cast<uint32_t>(kLastPin)) {
    // Pin 15 gives 'A' plus '1', that is "A1".
    return std::string("A") + static_cast<char>('0' + (pin - kFirstAnalogPin));
  }
  return {};
}

int32_t PinFromName(std::string text) {
  text = AsciiLower(std::move(text));
  if (text.size() == 1 && IsDigit(text[0])) return text[0] - '0';
  // Two digits are read only as 10 to 19, so "07" and "20" give -1.
  if (text.size() == 2 && text[0] == '1' && IsDigit(text[1])) return 10 + (text[1] - '0');
  // "A3", lowered to "a3", gives 14 + 3 = 17.
  if (text.size() == 2 && text[0] == 'a' && text[1] >= '0' && text[1] <= '5') {
    return kFirstAnalogPin + (text[1] - '0');
  }
  return -1;
}

bool EncodePinByte(std::string text, uint8_t* buffer, int32_t offset) {
  const int32_t pin = PinFromName(std::move(text));
  if (pin < 0) return false;
  buffer[offset] = static_cast<uint8_t>(pin);
  return true;
}

std::string PinModeName(int8_t mode) {
  return (mode >= 1 && mode <= 14) ? kModeNames[static_cast<size_t>(mode)] : kModeNames[0];
}

int32_t PinModeFromName(const std::string& name) {
  for (const SettableMode& mode : kSettableModes) {
    // Case matters here: "digitalInput" finds nothing and gives -1.
    if (name == mode.name) return mode.code;
  }
  return -1;
}

}  // namespace pinwright
