/*
 * Builds the byte commands of the query family and converts its name tables between wire bytes and
 * text. Both encoders write 04 and a code, then let EndCommand close the line and store
 * lastCommandLength in the manager. They answer one more than that stored length, so the trailing
 * 00 goes out too. The tables are numbered from 1 on the wire, and NameOf and ValueOf shift by one
 * to match.
 */
#include "board/protocol/query.h"

#include <array>
#include <utility>

#include "board/device_manager.h"
#include "board/pins.h"
#include "board/protocol/frame.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr std::array<const char*, 3> kLanTypeNames = {"none", "ethernet", "wifi"};
constexpr std::array<const char*, 2> kStepperModeNames = {"step", "run"};

// Tables are numbered from 1 on the wire.
template <size_t N>
const char* NameOf(const std::array<const char*, N>& names, uint8_t value) {
  // Byte 0 and any byte past N answer nullptr. With three names, byte 2 answers names[1],
  // "ethernet".
  return value >= 1 && value <= N ? names[value - 1] : nullptr;
}

template <size_t N>
int32_t ValueOf(const std::array<const char*, N>& names, const std::string& name) {
  for (size_t i = 0; i < N; ++i) {
    // The match is exact and case-sensitive, so "wifi" answers 3 and "WiFi" falls through to -1.
    if (name == names[i]) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

}  // namespace

int32_t EncodeQuery(DeviceManager& manager, uint8_t code, uint8_t* buffer) {
  buffer[0] = 0x04;
  buffer[1] = code;
  // The 00 after the line end goes out with every query.
  EndCommand(manager, buffer, 2);
  return manager.lastCommandLength + 1;
}

int32_t EncodePinSettingQuery(DeviceManager& manager, std::string pin, uint8_t* buffer,
                              int32_t& code, std::string& message) {
  buffer[0] = 0x04;
  buffer[1] = kQueryPinSetting;
  if (EncodePinByte(std::move(pin), buffer, 2)) {
    code = kNoError;
    message.clear();
  } else {
    code = kWrongParameter;
    message = "Invalid pin number";
  }
  // EndCommand runs even when the pin was refused, so the length stays six. Callers must check
  // `code` before sending.
  EndCommand(manager, buffer, 3);
  return manager.lastCommandLength + 1;
}

const char* LanTypeName(uint8_t value) { return NameOf(kLanTypeNames, value); }
int32_t LanTypeFromName(const std::string& name) { return ValueOf(kLanTypeNames, name); }
const char* StepperModeName(uint8_t value) { return NameOf(kStepperModeNames, value); }
int32_t StepperModeFromName(const std::string& name) { return ValueOf(kStepperModeNames, name); }

}  // namespace pinwright
