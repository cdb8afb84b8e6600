// The Get selectors that ask a board, and the scan for boards on COM1..COM9.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pinwright {

class DeviceManager;

// Rows of Arduino_Get's selector table.
enum GetSelector : int32_t {
  kGetLastError = 0,
  kGetLastErrorMessage = 1,
  kGetConnectedDevices = 2,
  kGetFirmwareVersion = 3,
  kGetPinSetting = 16,
  kGetStepperSpeed = 17,
  kGetStepperAcceleration = 18,
  kGetStepperMaxSpeed = 19,
  kGetAvailableBoards = 20,
};

// The query code a selector row sends; -1 for a row without one (sent as
// FF, which a board answers as not implemented).
int32_t QueryCodeForGetSelector(int32_t row);

// One board query for a selector row. `params` are all of Get's
// parameters: `what`, then an optional connectionID (the first open board
// without one). On 0 `message` is the value; otherwise the failure's text,
// or empty for the error table's.
int32_t QueryBoardValue(int32_t row, const std::vector<std::string>& params, std::string& message);

// The mode of one pin: `what`, connectionID and pin, all required.
int32_t QueryPinSetting(const std::vector<std::string>& params, std::string& message);

// The ports among COM1..COM9 where a board answers the firmware query, one
// CR between two. A port already open (this plug-in's own connections
// included) cannot be opened again and is not listed.
std::string ListAvailableBoards(DeviceManager& manager);

}  // namespace pinwright
