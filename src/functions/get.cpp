// Arduino_Get: the last error, the open boards, the boards on COM1..COM9,
// and every setting a board can be asked for.
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "functions/get_board_query.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

// The position of each word is the row that FindKeyword answers and that the switches compare with
// the kGet constants. Reordering or inserting a word changes which request a selector makes.
constexpr const char* kGetSelectors[] = {"lasterror",
                                         "lasterrormessage",
                                         "connecteddevices",
                                         "firmwareversion",
                                         "lantype",
                                         "ethernet",
                                         "ethernetsubnetmask",
                                         "wifisettings",
                                         "wifissid",
                                         "wifipassword",
                                         "ethernetmac",
                                         "boardinfo",
                                         "lcdsetting",
                                         "lcdenabled",
                                         "steppersetting",
                                         "stepperenabled",
                                         "pinsetting",
                                         "stepperspeed",
                                         "stepperacceleration",
                                         "steppermaxspeed",
                                         "availableboards",
                                         "steppermode",
                                         "wifi"};
// The assertion stops a build in which a word was added or removed without the row constants being
// checked.
constexpr uint32_t kGetSelectorCount = sizeof(kGetSelectors) / sizeof(kGetSelectors[0]);
static_assert(kGetSelectorCount == 23);

}  // namespace

int16_t Arduino_Get(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    // With no parameters there is no selector, so the call reports "Selector not recognized".
    const int32_t row =
        ParameterCount(parameters) > 0
            ? FindKeyword(ParameterText(parameters, 0), kGetSelectors, kGetSelectorCount)
            : -1;
    // The last-error rows answer before any board work and without overwriting the result of the
    // call they report on.
    switch (row) {
      case -1:
        return SetFunctionResult(kWrongParameter, "Selector not recognized", result, env);
      // Reading the last error must not change it.
      case kGetLastError:
        return GetLastErrorCode(env, result);
      case kGetLastErrorMessage:
        return GetLastErrorMessage(env, result);
      default:
        break;
    }
    // All parameters are converted once and passed on, so the board queries can read their own
    // arguments.
    const std::vector<std::string> params = ParametersToStrings(parameters);
    DeviceManager& manager = DeviceManager::Instance();
    std::string message;
    int32_t code = kNoError;
    switch (row) {
      case kGetConnectedDevices:
        message = manager.ConnectedDeviceIds();
        break;
      // Each call scans the ports again. Every port that opens costs the serial open's settle time
      // before it is probed.
      case kGetAvailableBoards:
        message = ListAvailableBoards(manager);
        break;
      case kGetPinSetting:
        code = QueryPinSetting(params, message);
        break;
      default:
        // The row itself tells QueryBoardValue which setting to ask the board for.
        code = QueryBoardValue(row, params, message);
        break;
    }
    // The message is reported whatever the code, so a failing query still sets the text the board
    // query produced.
    SetFunctionResult(static_cast<int16_t>(code), message, result, env);
  });
}

}  // namespace pinwright
