/*
 * Sets up the board's starting state and renders it as key=value lines. Describe reads every field
 * once, in a fixed order. It turns number arrays into separated decimal lists, byte blocks into
 * upper-case hexadecimal and text into EscapedText's form.
 */
#include "board_state.h"

#include <cstdio>
#include <string_view>

#include "hex_text.h"

namespace pinwright::vboard {
namespace {

template <typename Container>
std::string Joined(const Container& values, std::string_view separator) {
  std::string out;
  for (const auto& value : values) {
    if (!out.empty()) out += separator;
    out += std::to_string(value);
  }
  return out;
}

std::string MacText(const std::array<uint8_t, 6>& mac) {
  std::string out;
  for (const uint8_t byte : mac) {
    // Two hex digits and the terminating NUL fit exactly, and a byte never needs more. The bytes
    // 0x0A and 0xFF give "0A:FF".
    char part[4];
    std::snprintf(part, sizeof part, "%02X", byte);
    if (!out.empty()) out += ':';
    out += part;
  }
  return out;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

BoardState::BoardState() {
  // Every pin starts in the no-mode value; the other arrays stay zeroed by their initializers.
  pinModes.fill(kPinModeNone);
  // An erased AVR EEPROM reads FF everywhere.
  eeprom.fill(0xFF);
}

std::vector<std::string> BoardState::Describe() const {
  std::vector<std::string> lines{
      "firmwareversion=" + Joined(firmwareVersion, "."),
      "lantype=" + std::to_string(static_cast<int>(lanType)),
      "ethernetip=" + Joined(ethernetIp, "."),
      "ethernetsubnetmask=" + Joined(ethernetSubnetMask, "."),
      "ethernetmac=" + MacText(ethernetMac),
      "wifissid=" + EscapedText(wifiSsid),
      "wifipassword=" + EscapedText(wifiPassword),
      "wifipins=" + std::to_string(wifiRxPin) + "," + std::to_string(wifiTxPin),
      "pinmodes=" + Joined(pinModes, ","),
      "lcdenabled=" + Flag(lcdEnabled),
      "lcdpins=" + Joined(lcdPins, ","),
      "cursoron=" + Flag(cursorOn),
      "cursorblink=" + Flag(cursorBlink),
      "lcdline1=" + EscapedText(lcdLines[0]),
      "lcdline2=" + EscapedText(lcdLines[1]),
      "stepperenabled=" + Flag(stepperEnabled),
      "stepperpins=" + Joined(stepperPins, ","),
      "stepperspeed=" + std::to_string(stepperSpeed),
      "stepperacceleration=" + std::to_string(stepperAcceleration),
      "steppermaxspeed=" + std::to_string(stepperMaxSpeed),
      "steppermode=" + std::to_string(static_cast<int>(stepperMode)),
      "stepperengaged=" + Flag(stepperEngaged),
      "stepperposition=" + std::to_string(stepperPosition),
      "servopositions=" + Joined(servoPositions, ","),
      "digitallevels=" + Joined(digitalLevels, ","),
      "pwmvalues=" + Joined(pwmValues, ","),
      "analogreadings=" + Joined(analogReadings, ","),
  };
  // With no tone played the line is just "tone=", so the key is still listed.
  lines.push_back("tone=" + (lastTone ? std::to_string(lastTone->pin) + "," +
                                            std::to_string(lastTone->frequency) + "," +
                                            std::to_string(lastTone->milliseconds)
                                      : std::string()));
  std::string eepromHex;
  // Two characters per byte: 1024 bytes give a value of 2048 digits.
  eepromHex.reserve(kEepromSize * 2);
  for (const uint8_t byte : eeprom) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    eepromHex += pair;
  }
  lines.push_back("eeprom=" + eepromHex);
  return lines;
}

}  // namespace pinwright::vboard
