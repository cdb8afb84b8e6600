// The rows of Arduino_Set: its selector words, what each needs the board to
// be in before it may be sent, and which encoder builds its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/connection.h"
#include "board/protocol/set.h"

namespace pinwright {

class DeviceManager;

// Rows of kSetSelectors; a board row's set code is its row + 1.
enum SetRow : int32_t {
  kSetRowCursorOn = 0,
  kSetRowCursorBlink = 1,
  kSetRowLanType = 2,
  kSetRowEthernetIp = 3,
  kSetRowEthernetSubnetMask = 4,
  kSetRowWifiSetting = 5,
  kSetRowWifiSsid = 6,
  kSetRowWifiPassword = 7,
  kSetRowEthernetMac = 8,
  kSetRowLcdSetting = 9,
  kSetRowLcdEnabled = 10,
  kSetRowStepperSetting = 11,
  kSetRowStepperEnabled = 12,
  kSetRowPinSetting = 13,
  kSetRowStepperVelocity = 14,
  kSetRowStepperAcceleration = 15,
  kSetRowStepperMaxVelocity = 16,
  kSetRowStepperEngaged = 17,
  kSetRowStepperMode = 18,
  kSetRowInlineDocumentation = 19,
};

inline constexpr uint32_t kSetSelectorCount = 20;
extern const char* const kSetSelectors[kSetSelectorCount];

// `params` are Arduino_Set's parameters: what, value, connectionID, index.
// 0 when the row's setting may be sent now; otherwise the code, with the
// text to record in `message` (empty for the error table's own). Asks the
// board at most one query.
int32_t CheckSetPreconditions(DeviceManager& manager, int32_t row, Connection& connection,
                              std::string& message, const std::vector<std::string>& params);

// Builds the value of board row `row` (0..18) from byte 2 of `buffer`;
// 0, or -50 for a value the row's encoder refuses.
int32_t EncodeSetValue(DeviceManager& manager, int32_t row, CommandBuffer& buffer,
                       const std::vector<std::string>& params);

}  // namespace pinwright
