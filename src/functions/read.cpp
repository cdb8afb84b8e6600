// Arduino_Read: one value from a board's digital inputs, analog pins or
// EEPROM, or an I2C or SPI transfer.
#include "board/protocol/read.h"

#include <exception>
#include <optional>
#include <string>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/protocol/frame.h"
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "functions/read_request.h"
#include "shell/error_codes.h"
#include "shell/host_values.h"
#include "shell/results.h"

namespace pinwright {
namespace {

// The order of these keywords fixes each row number, so it must match kReadEncoders and the
// ReadValueId values (temperature 2, voltage 3).
constexpr const char* kReadValueIds[] = {
    "inputstate", "sensorrawvalue", "temperature", "voltage", "eeprom", "iic", "spi"};
constexpr uint32_t kReadValueIdCount = sizeof(kReadValueIds) / sizeof(kReadValueIds[0]);

enum ReadValueId : int32_t { kTemperature = 2, kVoltage = 3 };

using ReadEncoder = bool (*)(const ReadParameters&, CommandBuffer&, std::string&);
// One encoder per keyword row, in the same order; rows 1 to 3 all build the same analog read, and
// only the reply conversion differs.
constexpr ReadEncoder kReadEncoders[kReadValueIdCount] = {
    EncodeReadInputState, EncodeReadAnalog, EncodeReadAnalog, EncodeReadAnalog,
    EncodeReadEeprom,     EncodeReadIic,    EncodeReadSpi};

// A parameter the host fails to hand over reads as empty, so that it is
// refused with the message of what it should have held.
std::string FetchText(const void* parameters, uint32_t index) {
  try {
    return TextToString(ParameterText(parameters, index));
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

int16_t Arduino_Read(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    const uint32_t count = ParameterCount(parameters);
    // Both connectionID and valueID are required before anything else is looked at.
    if (count < 2) {
      return SetFunctionResult(kWrongParameter, "Invalid parameter count", result, env);
    }
    // Sized to the call's count; position 1 is left empty because the encoders never read it.
    ReadParameters texts(count);
    // Fetched without FetchText, so if the host fails to hand it over, the exception reaches the
    // handler frame and is reported as -50.
    texts[0] = TextToString(ParameterText(parameters, 0));
    if (texts[0].empty()) {
      return SetFunctionResult(kWrongParameter, "connectionID cannot be empty string", result, env);
    }
    DeviceManager& manager = DeviceManager::Instance();
    Connection& connection = manager.FindConnection(texts[0]);
    if (connection == manager.noConnection) {
      return SetFunctionResult(kNotConnected, "Device is not connected", result, env);
    }
    // A negative row means the text matched none of the seven keywords.
    const int32_t row = FindKeyword(ParameterText(parameters, 1), kReadValueIds, kReadValueIdCount);
    if (row < 0) {
      return SetFunctionResult(kWrongParameter, "Selected valueID is not supported", result, env);
    }

    // Fetched only after the row is known, so a missing parameter turns into a refusal from the
    // encoder.
    for (uint32_t i = 2; i < count; ++i) texts[i] = FetchText(parameters, i);
    // Byte 0 is set here because every encoder writes from byte 1.
    ReadCommandBuffer[0] = kOpcodeRead;
    std::string message;
    if (!kReadEncoders[row](texts, ReadCommandBuffer, message)) {
      return SetFunctionResult(kWrongParameter, message, result, env);
    }
    // The length is found by scanning the shared buffer for the first CR LF the encoder wrote.
    const uint32_t length = ReadCommandLength(ReadCommandBuffer);
    // Every encoder that succeeds has had a third parameter.
    int32_t type = kTypeOfDataNumber;
    // For EEPROM, position 2 is typeOfData. For every other row it holds a pin, an analog pin
    // name, a CS or a device address, none of which reads as "text", so the type stays number.
    ParseTypeOfData(texts[2], type);

    std::string reply;
    const int32_t code =
        manager.Transact(connection, ReadCommandBuffer.data(), length, reply, type);
    // The reply carries the failure's text, and FailureText makes it the message recorded with the
    // code.
    if (code != kNoError) {
      return SetFunctionResult(static_cast<int16_t>(code), manager.FailureText(code, reply), result,
                               env);
    }
    // Temperature and voltage arrive as raw readings and are converted before they are returned.
    if (row == kTemperature || row == kVoltage) {
      const std::optional<std::string> converted =
          row == kTemperature ? RawToTemperature(reply) : RawToVoltage(reply);
      // A raw reply that cannot be converted is reported as an invalid response, not as a value.
      if (!converted) return SetFunctionResult(kInvalidResponse, kCouldNotParse, result, env);
      reply = *converted;
    }
    SetFunctionResult(kNoError, reply, result, env);
  });
}

}  // namespace pinwright
