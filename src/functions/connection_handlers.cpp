// Arduino_Connect, Arduino_Disconnect and Arduino_Reboot: open, close and
// restart the link to a board.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

constexpr char kInvalidParameterCount[] = "Invalid parameter count";
constexpr char kInvalidParametersCount[] = "Invalid parameters count";
constexpr char kEmptyConnectionId[] = "connectionID cannot be empty string";
constexpr int kRebootReconnectAttempts = 3;

// A decimal integer as the C library reads one: leading white space, an
// optional sign, at least one digit, anything after the digits ignored, and
// the value within 32 bits.
bool ParsesAsInt32(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) return false;
  }
  return digits > 0;
}

void Report(const DeviceManager& manager, int32_t code, void* result, const void* env) {
  if (code == kNoError) {
    SetFunctionResult(kNoError, "0", result, env);
  } else {
    SetFunctionResult(static_cast<int16_t>(code), manager.FailureText(code), result, env);
  }
}

// The one connectionID of Disconnect and Reboot; empty after reporting a
// parameter error.
std::string SoleConnectionId(const void* parameters, const char* countMessage, void* result,
                             const void* env) {
  if (ParameterCount(parameters) != 1) {
    SetFunctionResult(kWrongParameter, countMessage, result, env);
    return {};
  }
  std::string id = TextToString(ParameterText(parameters, 0));
  if (id.empty()) SetFunctionResult(kWrongParameter, kEmptyConnectionId, result, env);
  return id;
}

}  // namespace

int16_t Arduino_Connect(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    const uint32_t count = ParameterCount(parameters);
    if (count >= 3) return SetFunctionResult(kWrongParameter, kInvalidParameterCount, result, env);
    // The host never passes fewer than one; an absent id counts as empty.
    const std::string id = count > 0 ? TextToString(ParameterText(parameters, 0)) : std::string();
    if (id.empty()) return SetFunctionResult(kWrongParameter, kEmptyConnectionId, result, env);
    if (count == 2) {
      // The number is never used, but a second parameter must be one.
      bool isNumber = false;
      try {
        isNumber = ParsesAsInt32(TextToString(ParameterText(parameters, 1)));
      } catch (...) {
      }
      if (!isNumber) return SetFunctionResult(kWrongParameter, "", result, env);
    }
    DeviceManager& manager = DeviceManager::Instance();
    Connection connection(id);
    Report(manager, manager.Connect(connection), result, env);
  });
}

int16_t Arduino_Disconnect(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    const std::string id = SoleConnectionId(parameters, kInvalidParameterCount, result, env);
    if (id.empty()) return;
    DeviceManager& manager = DeviceManager::Instance();
    Report(manager, manager.Disconnect(id), result, env);
  });
}

int16_t Arduino_Reboot(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    const std::string id = SoleConnectionId(parameters, kInvalidParametersCount, result, env);
    if (id.empty()) return;

    DeviceManager& manager = DeviceManager::Instance();
    Connection& connection = manager.FindConnection(id);
    if (connection == manager.noConnection) {
      return SetFunctionResult(kNotConnected, "", result, env);
    }
    std::array<uint8_t, 4> command{};
    const int32_t length = EncodeReboot(manager, command.data());
    std::string reply;
    const int32_t code = manager.Transact(connection, command.data(), static_cast<uint32_t>(length),
                                          reply, kTypeOfDataNumber);
    if (code != kNoError) return Report(manager, code, result, env);

    // "-1" names whichever board is first; the board that was rebooted comes
    // back under its own id.
    const std::string rebootedId = connection.connectionID;
    manager.Disconnect(rebootedId);
    int32_t attempt = kNoError;
    for (int i = 0; i < kRebootReconnectAttempts; ++i) {
      manager.clock().Sleep(std::chrono::seconds(1));
      Connection fresh(rebootedId);
      attempt = manager.Connect(fresh);
      if (attempt == kNoError) break;
    }
    Report(manager, attempt, result, env);
  });
}

}  // namespace pinwright
