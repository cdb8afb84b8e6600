// What Arduino_Set asks the board before it changes a setting: the display
// and stepper settings need the part switched on (or off), and a pin's mode
// may only change while nothing else drives the pin.
#include <array>
#include <utility>

#include "board/device_manager.h"
#include "board/protocol/query.h"
#include "functions/set_rows.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

constexpr char kPinInUseMessage[] = "This pin is used by another arduino board";

// The modes a pin may be taken from; the board's own uses (lcd, stepper, ...)
// and internalPullup keep the pin. Compared as the board reports them.
constexpr std::array<const char*, 6> kFreePinModes = {
    "none", "digitalInput", "digitalOutput", "analogInput", "analogOutput", "servo"};

bool IsFreePinMode(const std::string& mode) {
  for (const char* free : kFreePinModes) {
    if (mode == free) return true;
  }
  return false;
}

int32_t CheckPinIsFree(DeviceManager& manager, Connection& connection, std::string& message,
                       const std::vector<std::string>& params) {
  if (params.size() < 4) return kWrongParameter;
  QueryCommand query{};
  int32_t code = kNoError;
  const int32_t length = EncodePinSettingQuery(manager, params[3], query.data(), code, message);
  if (code != kNoError) return code;
  const int32_t queryCode = manager.Transact(
      connection, query.data(), static_cast<uint32_t>(length), message, kTypeOfDataNumber);
  if (IsFreePinMode(message)) return kNoError;
  if (queryCode != kNoError) {
    message = manager.FailureText(queryCode, std::move(message));
    return queryCode;
  }
  message = kPinInUseMessage;
  return kPinInUse;
}

}  // namespace

int32_t CheckSetPreconditions(DeviceManager& manager, int32_t row, Connection& connection,
                              std::string& message, const std::vector<std::string>& params) {
  int32_t code = kNoError;
  switch (row) {
    case kSetRowCursorOn:
    case kSetRowCursorBlink: {
      const bool on = manager.IsLcdEnabled(connection, code, message);
      return on && code == kNoError ? kNoError : kLcdNotEnabled;
    }
    case kSetRowLcdSetting: {
      const bool on = manager.IsLcdEnabled(connection, code, message);
      return !on && code == kNoError ? kNoError : kLcdNotDisabled;
    }
    case kSetRowStepperSetting: {
      const bool on = manager.IsStepperEnabled(connection, code, message);
      // A failed query answers its own code, unlike every other row.
      return on && code == kNoError ? kStepperNotDisabled : code;
    }
    case kSetRowStepperVelocity:
    case kSetRowStepperAcceleration:
    case kSetRowStepperMaxVelocity:
    case kSetRowStepperEngaged:
    case kSetRowStepperMode: {
      const bool on = manager.IsStepperEnabled(connection, code, message);
      return on && code == kNoError ? kNoError : kStepperNotEnabled;
    }
    case kSetRowPinSetting:
      return CheckPinIsFree(manager, connection, message, params);
    default:
      return kNoError;
  }
}

}  // namespace pinwright
