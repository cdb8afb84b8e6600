// The query family (opcode 04): what a board reports about its settings.
// The encoders and the name tables here are shared with the set family and
// the pre-checks of the handlers; the reply decoders live in query_reply.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pinwright {

class DeviceManager;

enum QueryCode : uint8_t {
  kQueryFirmwareVersion = 0x01,
  kQueryLanType = 0x02,
  kQueryEthernetIp = 0x03,
  kQueryEthernetSubnetMask = 0x04,
  kQueryBoardInfo = 0x05,
  kQueryLcdSetting = 0x06,
  kQueryLcdEnabled = 0x07,
  kQueryStepperSetting = 0x08,
  kQueryStepperEnabled = 0x09,
  kQueryPinSetting = 0x0A,
  kQueryWifiSsid = 0x0D,
  kQueryEthernetMac = 0x0E,
  kQueryStepperSpeed = 0x0F,
  kQueryStepperAcceleration = 0x10,
  kQueryStepperMaxSpeed = 0x11,
  kQueryStepperMode = 0x12,
  kQueryWifi = 0x13,
  // Sent for the Get selectors the firmware has no query for.
  kQueryNone = 0xFF,
};

// A query with its line end and 00: six bytes at most.
using QueryCommand = std::array<uint8_t, 8>;

// Writes 04 code 0D 0A 00 and stores 4 as the manager's lastCommandLength;
// answers 5, the count to send (the 00 goes out with every query).
int32_t EncodeQuery(DeviceManager& manager, uint8_t code, uint8_t* buffer);

// The mode query of one pin: 04 0A pin 0D 0A 00; answers 6 and stores 5.
// A text that names no pin sets `code` to -50 and `message` to "Invalid pin
// number" (byte 2 is then left as it was, and the query must not be sent);
// otherwise `code` is 0 and `message` empty.
int32_t EncodePinSettingQuery(DeviceManager& manager, std::string pin, uint8_t* buffer,
                              int32_t& code, std::string& message);

// The network a board uses, as its byte on the wire and its name.
// LanTypeName answers nullptr for a byte outside the table; LanTypeFromName
// matches exactly (lower case only) and answers -1 for any other text.
const char* LanTypeName(uint8_t value);
int32_t LanTypeFromName(const std::string& name);

// How a board drives its stepper: 1 "step", 2 "run"; as above.
const char* StepperModeName(uint8_t value);
int32_t StepperModeFromName(const std::string& name);

}  // namespace pinwright
