// The plug-in's error codes. Every failure travels as one of these; the
// messages that go with them are in results.cpp.
#pragma once

#include <cstdint>

namespace pinwright {

enum ErrorCode : int16_t {
  kNoError = 0,
  kLostConnection = -1,
  kNotImplemented = -4,
  kSerialOpenFailed = -8,
  kSerialGetOptionFailed = -9,
  kSerialSetOptionFailed = -10,
  kSerialInputBaudFailed = -11,
  kSerialOutputBaudFailed = -12,
  kSerialSetModeFailed = -13,
  kNotConnected = -20,
  kAlreadyConnected = -21,
  kInvalidResponse = -22,
  kReadFailed = -23,
  kStepperNotEnabled = -24,
  kStepperNotDisabled = -25,
  kLcdNotEnabled = -26,
  kLcdNotDisabled = -27,
  kPinInUse = -28,
  kWrongParameter = -50,
};

}  // namespace pinwright
