/*
 * Turns outcome codes into host results and per-session last-error records. SetFunctionResult
 * chooses the message, writes either that text or a failure marker into the result, and records
 * the code under the session id taken from env. GetLastErrorCode and GetLastErrorMessage read that
 * record back, answering 0 and "No error" for a session without one. Every result reaches the host
 * through SetResultText, which wraps the string in a host text object.
 */
#include "shell/results.h"

#include <optional>

#include "shell/error_codes.h"
#include "shell/host_call.h"
#include "shell/host_objects.h"
#include "shell/last_errors.h"

namespace pinwright {
namespace {

// Stored for a recorded success, and also answered for a session with no entry.
constexpr char kNoErrorMessage[] = "No error";
constexpr char kFailureResult[] = "?";

// The session id is the key of the last-error records; each call asks the host for it again from
// env.
uint64_t SessionOf(const void* env) { return HostCall(FM_ExprEnv_SessionID, env); }

}  // namespace

// kNoError maps to an empty string, so a success without a message sets an empty result. Any code
// not listed gets a generic message rather than an empty one.
std::string ErrorMessageForCode(int16_t code) {
  switch (code) {
    case kNoError:
      return "";
    case kLostConnection:
      return "Lost connection with Arduino.";
    case kNotImplemented:
      return "Not Implemented";
    case kSerialOpenFailed:
      return "Serial port couldn't be opened";
    case kSerialGetOptionFailed:
      return "Could not get option from serial port";
    case kSerialSetOptionFailed:
      return "Could not set option from serial port";
    case kSerialInputBaudFailed:
      return "Could not set input stream baud rate for serial port";
    case kSerialOutputBaudFailed:
      return "Could not set output stream baud rate for serial port";
    case kSerialSetModeFailed:
      return "Could not set mode for serial port";
    case kNotConnected:
      return "Device is not connected";
    case kAlreadyConnected:
      return "Device is already connected";
    case kInvalidResponse:
      return "Invalid response from Arduino";
    case kStepperNotEnabled:
      return "You have to enable stepper to get access to this value";
    case kStepperNotDisabled:
      return "You have to disenable stepper to get access to this value";
    case kLcdNotEnabled:
      return "You have to enable LCD to get access to this value";
    case kLcdNotDisabled:
      return "You have to disenable LCD to get access to this value";
    case kPinInUse:
      return "Pin you are trying to use is already used by other Arduino part";
    case kWrongParameter:
      return "Wrong Parameter";
    default:
      return "Error code has no Error Message";
  }
}

void SetFunctionResult(int16_t code, const std::string& message, void* result, const void* env,
                       bool recordSuccess) {
  // A caller's message takes the place of the table's message for failures as well as successes.
  const std::string text = message.empty() ? ErrorMessageForCode(code) : message;
  if (code == kNoError) {
    SetResultText(text, result);
    // With recordSuccess false, a success leaves the session's earlier error in place, so a later
    // GetLastErrorCode still reports it.
    if (recordSuccess) RecordLastError(SessionOf(env), {0, kNoErrorMessage});
    return;
  }
  // On failure the message goes only into the last-error record, never into the result.
  SetResultText(kFailureResult, result);
  RecordLastError(SessionOf(env), {code, text});
}

void SetResultText(const std::string& text, void* result) {
  HostText hostText;
  hostText.Assign(text);
  DataSetText(result, hostText.get());
}

void SetResultIntAsText(int32_t value, void* result) {
  SetResultText(std::to_string(value), result);
}

void GetLastErrorCode(const void* env, void* result) {
  const std::optional<LastErrorEntry> entry = FindLastError(SessionOf(env));
  // A session that was never recorded reads as code 0, the same as a recorded success.
  SetResultIntAsText(entry ? entry->code : 0, result);
}

void GetLastErrorMessage(const void* env, void* result) {
  const std::optional<LastErrorEntry> entry = FindLastError(SessionOf(env));
  SetResultText(entry ? entry->message : kNoErrorMessage, result);
}

}  // namespace pinwright
