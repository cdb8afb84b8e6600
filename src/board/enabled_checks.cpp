// Whether a board's display or stepper driver is switched on: asked before a
// command that needs it (or needs it off).
#include <array>
#include <utility>

#include "board/device_manager.h"
#include "board/protocol/query.h"

namespace pinwright {
namespace {

bool AskFlag(DeviceManager& manager, Connection& connection, uint8_t queryCode, int32_t& code,
             std::string& message) {
  QueryCommand command{};
  const int32_t length = EncodeQuery(manager, queryCode, command.data());
  message.clear();
  code = manager.Transact(connection, command.data(), static_cast<uint32_t>(length), message,
                          kTypeOfDataNumber);
  if (message == "1" || message == "0") {
    const bool on = message == "1";
    message.clear();
    return on;
  }
  // The query's own failure stays in code and message for the caller to report.
  message = manager.FailureText(code, std::move(message));
  return false;
}

}  // namespace

bool DeviceManager::IsLcdEnabled(Connection& connection, int32_t& code, std::string& message) {
  return AskFlag(*this, connection, kQueryLcdEnabled, code, message);
}

bool DeviceManager::IsStepperEnabled(Connection& connection, int32_t& code, std::string& message) {
  return AskFlag(*this, connection, kQueryStepperEnabled, code, message);
}

}  // namespace pinwright
