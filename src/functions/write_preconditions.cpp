/*
 * Checks the board before Arduino_Write encodes a value: a display write needs the display
 * switched on, and a motor position that is not for a servo needs the stepper switched on. Both
 * checks ask the DeviceManager, and every other row passes unchecked.
 */
#include "functions/write_preconditions.h"

#include <optional>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/protocol/write.h"
#include "shell/error_codes.h"

namespace pinwright {
int32_t CheckWritePreconditions(int32_t row, Connection& connection, std::string& message,
                                const std::vector<std::string>& parameters) {
  DeviceManager& manager = DeviceManager::Instance();
  int32_t queryCode = kNoError;
  if (row == kRowDisplayString) {
    const bool on = manager.IsLcdEnabled(connection, queryCode, message);
    // A query that fails counts as switched off, so it also gives -26, with its text left in
    // message.
    if (on && queryCode == kNoError) return kNoError;
    return kLcdNotEnabled;
  }
  if (row != kRowMotorPosition) return kNoError;

  // Called only with a third parameter: the motor kind.
  const auto kind =
      parameters.size() > 2 ? MotorKindFromName(parameters[2]) : std::optional<MotorKind>();
  if (!kind) return kWrongParameter;
  if (*kind == kMotorServo) return kNoError;
  const bool on = manager.IsStepperEnabled(connection, queryCode, message);
  if (on && queryCode == kNoError) return kNoError;
  return kStepperNotEnabled;
}

}  // namespace pinwright
