// The write family (opcode 03): outputs, servo and stepper positions, the
// character display, EEPROM, I2C and SPI devices and the buzzer.
//
// Every encoder fills the command buffer from `start` (the handler has put 03
// and the write code in front), ends the frame with 0D 0A 00, stores the
// count to send (through the 0A) as the manager's lastCommandLength and
// answers 0; or it answers -50, and nothing may be sent. Parameter lists
// hold every parameter of the call: [0] is the connectionID, [1] the value
// id, [2] the first value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/protocol/frame.h"

namespace pinwright {

class DeviceManager;

enum WriteCode : uint8_t {
  kWriteOutputState = 0x01,
  kWriteAnalog = 0x02,
  kWriteMotorPosition = 0x03,
  kWriteDisplayString = 0x04,
  kWriteEeprom = 0x05,
  kWriteIic = 0x06,
  kWriteSpi = 0x07,
  kWriteStepperContinuously = 0x08,  // never sent: Arduino_Write refuses it
  kWriteTone = 0x09,
};

enum MotorKind : uint8_t { kMotorServo = 0x01, kMotorStepper = 0x02 };
// "servo" or "stepper" in any letter case (ASCII); nothing for another word.
std::optional<MotorKind> MotorKindFromName(std::string name);

// The part of the board's EEPROM that writes may reach.
inline constexpr uint32_t kEepromWindow = 700;
// Data bytes one EEPROM command carries.
inline constexpr uint32_t kEepromPieceMax = 54;

int32_t EncodeWriteOutputState(DeviceManager& manager, const std::string& pin,
                               const std::string& state, CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteAnalog(DeviceManager& manager, const std::string& pin, const std::string& value,
                          CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteDisplayString(DeviceManager& manager, const std::string& line,
                                 const std::string& text, CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteMotorPosition(DeviceManager& manager, const std::vector<std::string>& parameters,
                                 CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteIic(DeviceManager& manager, const std::vector<std::string>& parameters,
                       CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteSpi(DeviceManager& manager, const std::vector<std::string>& parameters,
                       CommandBuffer& buffer, int32_t start);
int32_t EncodeWriteTone(DeviceManager& manager, const std::vector<std::string>& parameters,
                        CommandBuffer& buffer, int32_t start);

// The bytes an EEPROM write stores, gathered before any command is built.
struct EepromBlock {
  uint16_t address = 0;
  std::vector<uint8_t> data;

  // Commands the block takes: one per kEepromPieceMax bytes, and one for an
  // empty block.
  uint32_t PieceCount() const;
};

// Reads type, address, size and the text or numbers of an EEPROM write into
// `block`; -50 when a parameter is missing or wrong, or the block would
// reach past the window.
int32_t ReadEepromBlock(const std::vector<std::string>& parameters, EepromBlock& block);
// The command of the block's piece `index`, stored at its own address (the
// block's address plus the offset of its first byte).
int32_t EncodeWriteEeprom(DeviceManager& manager, const EepromBlock& block, uint32_t index,
                          CommandBuffer& buffer, int32_t start);

}  // namespace pinwright
