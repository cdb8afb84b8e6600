// Arduino_Set: changes one setting of a board after asking the board whether
// it may, or switches the plug-in's inline documentation.
#include <string>
#include <vector>

#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "functions/set_rows.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/inline_documentation.h"
#include "shell/registration.h"
#include "shell/results.h"

namespace pinwright {

const char* const kSetSelectors[kSetSelectorCount] = {
    "cursoron",           "cursorblink",    "lantype",         "ethernetip",
    "ethernetsubnetmask", "wifisetting",    "wifissid",        "wifipassword",
    "ethernetmac",        "lcdsetting",     "lcdenabled",      "steppersetting",
    "stepperenabled",     "pinsetting",     "steppervelocity", "stepperacceleration",
    "steppermaxvelocity", "stepperengaged", "steppermode",     "inlinedocumentation"};

namespace {

using ValueEncoder = int32_t (*)(DeviceManager&, const std::string&, CommandBuffer&, int32_t);

constexpr int32_t kValueStart = 2;
constexpr char kNotConnectedMessage[] = "Device is not connected";

// The encoder of each board row; pinsetting has its own two-text encoder.
constexpr ValueEncoder kValueEncoders[kSetRowInlineDocumentation] = {
    EncodeSetBoolean,    EncodeSetBoolean,
    EncodeSetLanType,    EncodeSetIpAddress,
    EncodeSetIpAddress,  EncodeSetWifiSetting,
    EncodeSetText,       EncodeSetText,
    EncodeSetMacAddress, EncodeSetLcdSetting,
    EncodeSetBoolean,    EncodeSetStepperSetting,
    EncodeSetBoolean,    nullptr,
    EncodeSetWord,       EncodeSetWord,
    EncodeSetWord,       EncodeSetBoolean,
    EncodeSetStepperMode};

// "on" or "off" exactly; the functions are registered again at once, so the
// host lists them with or without their descriptions from now on.
void SwitchInlineDocumentation(const std::string& value, void* result, const void* env) {
  if (value == "on") {
    SetInlineDocumentation();
  } else if (value == "off") {
    ClearInlineDocumentation();
  } else {
    return SetFunctionResult(kWrongParameter, "", result, env);
  }
  // This very function is among those taken back and registered again; the
  // host is still evaluating it, which the host allows.
  UnregisterFunctions();
  RegisterFunctions();
  SetFunctionResult(kNoError, value, result, env);
}

}  // namespace

int32_t EncodeSetValue(DeviceManager& manager, int32_t row, CommandBuffer& buffer,
                       const std::vector<std::string>& params) {
  if (row == kSetRowPinSetting) {
    if (params.size() < 4) return kWrongParameter;
    return EncodeSetPinSetting(manager, params[3], params[1], buffer, kValueStart);
  }
  if (row < 0 || row >= kSetRowInlineDocumentation) return kWrongParameter;
  return kValueEncoders[row](manager, params[1], buffer, kValueStart);
}

int16_t Arduino_Set(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    if (ParameterCount(parameters) < 2) return SetFunctionResult(kWrongParameter, "", result, env);
    const int32_t row = FindKeyword(ParameterText(parameters, 0), kSetSelectors, kSetSelectorCount);
    // A value the host fails to hand over must not go out as an empty one
    // (an empty password, the display's default pins): the failure refuses
    // the call, reported by the handler frame.
    const std::vector<std::string> params = ParametersToStringsOrRaise(parameters);
    if (row == kSetRowInlineDocumentation) {
      return SwitchInlineDocumentation(params[1], result, env);
    }
    // Cleared, so whatever an encoder leaves unwritten goes out as 00.
    CommandBuffer command{};
    command[0] = kOpcodeSet;
    if (row < 0) return SetFunctionResult(kWrongParameter, "", result, env);
    command[1] = static_cast<uint8_t>(row + 1);

    DeviceManager& manager = DeviceManager::Instance();
    Connection& connection = manager.FindConnection(params.size() > 2 ? params[2] : "-1");
    if (connection == manager.noConnection) {
      return SetFunctionResult(kWrongParameter, kNotConnectedMessage, result, env);
    }
    std::string message;
    int32_t code = CheckSetPreconditions(manager, row, connection, message, params);
    if (code != kNoError)
      return SetFunctionResult(static_cast<int16_t>(code), message, result, env);
    code = EncodeSetValue(manager, row, command, params);
    if (code != kNoError) return SetFunctionResult(static_cast<int16_t>(code), "", result, env);

    std::string reply;
    code = manager.Transact(connection, command.data(),
                            static_cast<uint32_t>(manager.lastCommandLength), reply,
                            kTypeOfDataNumber);
    if (code != kNoError) {
      return SetFunctionResult(static_cast<int16_t>(code), manager.FailureText(code), result, env);
    }
    // The value as the caller wrote it, not as it was encoded.
    SetFunctionResult(kNoError, params[1], result, env);
  });
}

}  // namespace pinwright
