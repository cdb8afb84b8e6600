// What must hold on the board before Arduino_Write sends a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/connection.h"

namespace pinwright {

// Rows of Arduino_Write's value ids.
enum WriteValueRow : int32_t {
  kRowOutputState = 0,
  kRowAnalogWrite = 1,
  kRowMotorPosition = 2,
  kRowDisplayString = 3,
  kRowEeprom = 4,
  kRowIic = 5,
  kRowSpi = 6,
  kRowStepperContinuously = 7,
  kRowTone = 8,
};

// A display write needs the display switched on (else -26), a stepper
// position the stepper (else -24); a motor kind other than servo and
// stepper is -50. A query that fails leaves its text in `message`.
int32_t CheckWritePreconditions(int32_t row, Connection& connection, std::string& message,
                                const std::vector<std::string>& parameters);

}  // namespace pinwright
