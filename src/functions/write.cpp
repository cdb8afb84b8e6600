// Arduino_Write: one value to a connected board (an output, a motor, the
// display, EEPROM, an I2C or SPI device, the buzzer).
#include "board/protocol/write.h"

#include <string>
#include <vector>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "functions/write_preconditions.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

constexpr const char* kWriteValueIds[] = {
    "outputstate", "analogwrite", "motorposition",       "displaystring", "eeprom",
    "iic",         "spi",         "steppercontinuously", "tone"};
constexpr uint32_t kWriteValueIdCount = sizeof(kWriteValueIds) / sizeof(kWriteValueIds[0]);
static_assert(kWriteValueIdCount == 9);

constexpr int32_t kStart = 2;

// Builds the row's command after the opcode and code.
int32_t Encode(DeviceManager& manager, int32_t row, const std::vector<std::string>& parameters,
               CommandBuffer& command) {
  switch (row) {
    case kRowOutputState:
    case kRowAnalogWrite:
    case kRowDisplayString: {
      if (parameters.size() < 4) return kWrongParameter;
      const std::string& first = parameters[2];
      const std::string& second = parameters[3];
      if (row == kRowOutputState) {
        return EncodeWriteOutputState(manager, first, second, command, kStart);
      }
      if (row == kRowAnalogWrite) return EncodeWriteAnalog(manager, first, second, command, kStart);
      return EncodeWriteDisplayString(manager, first, second, command, kStart);
    }
    case kRowMotorPosition:
      return EncodeWriteMotorPosition(manager, parameters, command, kStart);
    case kRowIic:
      return EncodeWriteIic(manager, parameters, command, kStart);
    case kRowSpi:
      return EncodeWriteSpi(manager, parameters, command, kStart);
    case kRowTone:
      return EncodeWriteTone(manager, parameters, command, kStart);
    default:
      return kWrongParameter;
  }
}

int32_t Exchange(DeviceManager& manager, Connection& connection, const CommandBuffer& command,
                 std::string& message) {
  return manager.Transact(connection, command.data(),
                          static_cast<uint32_t>(manager.lastCommandLength), message,
                          kTypeOfDataNumber);
}

// A block longer than one command goes as consecutive pieces, each at its own
// address; the first piece that fails ends the write, the earlier ones stay
// written.
int32_t WriteEeprom(DeviceManager& manager, Connection& connection,
                    const std::vector<std::string>& parameters, CommandBuffer& command,
                    std::string& message) {
  EepromBlock block;
  int32_t code = ReadEepromBlock(parameters, block);
  if (code != kNoError) return code;
  for (uint32_t piece = 0; piece < block.PieceCount(); ++piece) {
    code = EncodeWriteEeprom(manager, block, piece, command, kStart);
    if (code == kNoError) code = Exchange(manager, connection, command, message);
    if (code != kNoError) return code;
  }
  return kNoError;
}

// A failed exchange shows the error table's text, but a TCP failure its own.
void ReportExchange(const DeviceManager& manager, int32_t code, void* result, const void* env) {
  if (code == kNoError) return SetFunctionResult(kNoError, "0", result, env);
  SetFunctionResult(static_cast<int16_t>(code), manager.FailureText(code), result, env);
}

}  // namespace

int16_t Arduino_Write(int16_t, const void* env, const void* parameterList, void* result) {
  return RunHandler(env, result, [&] {
    if (ParameterCount(parameterList) < 2) {
      return SetFunctionResult(kWrongParameter, "", result, env);
    }
    const int32_t row =
        FindKeyword(ParameterText(parameterList, 1), kWriteValueIds, kWriteValueIdCount);
    // A text the host fails to hand over must not go out as an empty one (a
    // blanked display line, an empty EEPROM text, an SPI write of no bytes):
    // the failure refuses the call, reported by the handler frame.
    const std::vector<std::string> parameters = ParametersToStringsOrRaise(parameterList);
    if (row < 0 || row == kRowStepperContinuously) {
      return SetFunctionResult(kWrongParameter, "", result, env);
    }
    CommandBuffer command;
    command[0] = kOpcodeWrite;
    command[1] = static_cast<uint8_t>(row + 1);

    if (parameters.empty() || parameters[0].empty()) {
      return SetFunctionResult(kWrongParameter, "connectionID cannot be empty string", result, env);
    }
    DeviceManager& manager = DeviceManager::Instance();
    Connection& connection = manager.FindConnection(parameters[0]);
    if (connection == manager.noConnection) {
      return SetFunctionResult(kWrongParameter, "Device is not connected", result, env);
    }

    std::string message;
    if (parameters.size() > 2) {
      const int32_t code = CheckWritePreconditions(row, connection, message, parameters);
      if (code != kNoError)
        return SetFunctionResult(static_cast<int16_t>(code), message, result, env);
    }
    if (row == kRowEeprom) {
      return ReportExchange(manager, WriteEeprom(manager, connection, parameters, command, message),
                            result, env);
    }
    const int32_t code = Encode(manager, row, parameters, command);
    if (code != kNoError) return SetFunctionResult(static_cast<int16_t>(code), "", result, env);
    ReportExchange(manager, Exchange(manager, connection, command, message), result, env);
  });
}

}  // namespace pinwright
