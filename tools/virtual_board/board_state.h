// Everything the board remembers. It lives as long as the program, so a
// reboot keeps it, as a real board keeps its EEPROM and stored settings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pinwright::vboard {

inline constexpr int kPinCount = 20;
inline constexpr int kFirstAnalogPin = 14;
inline constexpr int kAnalogPinCount = 6;
inline constexpr size_t kEepromSize = 1024;

enum class LanType : uint8_t { kNone = 1, kEthernet = 2, kWifi = 3 };
enum class StepperMode : uint8_t { kStep = 1, kRun = 2 };
inline constexpr uint8_t kPinModeNone = 1;
inline constexpr uint8_t kLastPinMode = 14;

struct Tone {
  uint8_t pin = 0;
  uint16_t frequency = 0;
  uint16_t milliseconds = 0;
};

struct BoardState {
  BoardState();

  std::array<uint8_t, 4> firmwareVersion{1, 0, 0, 16};

  LanType lanType = LanType::kNone;
  std::array<uint8_t, 4> ethernetIp{192, 168, 1, 177};
  std::array<uint8_t, 4> ethernetSubnetMask{255, 255, 255, 0};
  std::array<uint8_t, 6> ethernetMac{0xDE, 0xAD, 0xBE, 0xEF, 0xFE, 0xED};
  std::string wifiSsid;
  std::string wifiPassword;
  uint8_t wifiRxPin = 6;
  uint8_t wifiTxPin = 7;

  std::array<uint8_t, kPinCount> pinModes{};

  bool lcdEnabled = false;
  std::array<uint8_t, 6> lcdPins{12, 11, 5, 4, 3, 2};  // RS, E, D4, D5, D6, D7
  bool cursorOn = false;
  bool cursorBlink = false;
  std::array<std::string, 2> lcdLines;

  bool stepperEnabled = false;
  std::array<uint8_t, 4> stepperPins{8, 9, 10, 11};  // IN1 .. IN4
  uint16_t stepperSpeed = 100;
  uint16_t stepperAcceleration = 50;
  uint16_t stepperMaxSpeed = 1000;
  StepperMode stepperMode = StepperMode::kStep;
  bool stepperEngaged = false;
  int16_t stepperPosition = 0;

  std::array<int16_t, kPinCount> servoPositions{};
  // One level per pin: an input the test drives, or what the board last
  // drove on it, so a written output reads back.
  std::array<uint8_t, kPinCount> digitalLevels{};
  std::array<uint8_t, kPinCount> pwmValues{};
  std::array<uint16_t, kAnalogPinCount> analogReadings{};
  std::array<uint8_t, kEepromSize> eeprom{};
  std::optional<Tone> lastTone;

  // One "key=value" line per setting, for the `state` control command.
  std::vector<std::string> Describe() const;
};

}  // namespace pinwright::vboard
