// The set family (opcode 05): commands that change a setting on the board.
//
// A set command is 05, the set code, the value bytes, 0D 0A, and one 00 that
// is written but not sent. Each encoder below writes the value bytes of one
// kind of value from `start` on, then the line end and the 00, stores the
// count of bytes to send (opcode through LF) in the manager's
// lastCommandLength and answers 0. A value it cannot encode answers -50 and
// leaves lastCommandLength alone; the buffer may then hold some bytes of the
// value already, so the command must not be sent.
//
// Value texts are matched exactly (booleans, lantype, steppermode), after
// lower-casing ASCII (the keys of lists, pin-mode names), or as pin names
// ("0".."19", "a0".."a5" in either case). Nothing is trimmed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/protocol/frame.h"

namespace pinwright {

class DeviceManager;

// Set codes run from 01 (cursoron) to this one (steppermode).
inline constexpr uint8_t kLastSetCode = 0x13;
// The set codes whose value is a text: 00, the text, 00.
inline constexpr uint8_t kSetWifiSsid = 0x07;
inline constexpr uint8_t kSetWifiPassword = 0x08;

// The longest wifissid or wifipassword that fits the command at start 2.
inline constexpr size_t kMaxSetText = kCommandBufferSize - 7;

// "0" or "1": 00 or 01.
int32_t EncodeSetBoolean(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                         int32_t start);
// A decimal number; its low 16 bits, high byte first.
int32_t EncodeSetWord(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                      int32_t start);
// Four decimal numbers separated by "."; the low 8 bits of each. Pieces after
// the fourth are not read.
int32_t EncodeSetIpAddress(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                           int32_t start);
// "none", "ethernet" or "wifi": the network's byte.
int32_t EncodeSetLanType(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                         int32_t start);
// "rx=PIN;tx=PIN" in either order: the rx pin, then the tx pin. A key given
// twice leaves the other pin's byte as the buffer held it.
int32_t EncodeSetWifiSetting(DeviceManager& manager, const std::string& value,
                             CommandBuffer& buffer, int32_t start);
// Any text: 00, its bytes, 00. Longer than kMaxSetText: refused, as cutting
// it would store a different name or password.
int32_t EncodeSetText(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                      int32_t start);
// Six pairs of hex digits separated by ":" or "-": six bytes.
int32_t EncodeSetMacAddress(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                            int32_t start);
// Empty (the default wiring), or six "key=PIN" parts with the keys rs, e, d4,
// d5, d6, d7; a key given twice takes its later pin, a key not given keeps
// its default (RS 12, E 11, D4 5, D5 4, D6 3, D7 2).
int32_t EncodeSetLcdSetting(DeviceManager& manager, const std::string& value, CommandBuffer& buffer,
                            int32_t start);
// Four "key=PIN" parts with the keys in1 to in4; defaults IN1 8 .. IN4 11.
int32_t EncodeSetStepperSetting(DeviceManager& manager, const std::string& value,
                                CommandBuffer& buffer, int32_t start);
// The pin, then the code of a settable pin mode (named in any case). Analog
// output needs a PWM pin, analog input one of A0..A5.
int32_t EncodeSetPinSetting(DeviceManager& manager, const std::string& pin, std::string mode,
                            CommandBuffer& buffer, int32_t start);
// "step" or "run": the mode's byte.
int32_t EncodeSetStepperMode(DeviceManager& manager, const std::string& value,
                             CommandBuffer& buffer, int32_t start);

}  // namespace pinwright
