// Arduino_Get: the answers the plug-in gives from its own state (the last
// error, the open boards). The selectors that query a board answer "Not
// Implemented" until the query commands are built.
#include <string>

#include "board/device_manager.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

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
constexpr uint32_t kGetSelectorCount = sizeof(kGetSelectors) / sizeof(kGetSelectors[0]);
static_assert(kGetSelectorCount == 23);

enum GetSelector : int32_t { kLastError = 0, kLastErrorMessage = 1, kConnectedDevices = 2 };

}  // namespace

int16_t Arduino_Get(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    const int32_t row =
        ParameterCount(parameters) > 0
            ? FindKeyword(ParameterText(parameters, 0), kGetSelectors, kGetSelectorCount)
            : -1;
    switch (row) {
      case -1:
        SetFunctionResult(kWrongParameter, "Selector not recognized", result, env);
        return;
      // Reading the last error must not change it.
      case kLastError:
        GetLastErrorCode(env, result);
        return;
      case kLastErrorMessage:
        GetLastErrorMessage(env, result);
        return;
      case kConnectedDevices:
        SetFunctionResult(kNoError, DeviceManager::Instance().ConnectedDeviceIds(), result, env);
        return;
      default:
        SetFunctionResult(kNotImplemented, "", result, env);
        return;
    }
  });
}

}  // namespace pinwright
