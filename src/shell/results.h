// Results go to the host as text; each outcome is also the calling session's
// last error.
#pragma once

#include <cstdint>
#include <string>

namespace pinwright {

std::string ErrorMessageForCode(int16_t code);

// Sets the result ("?" on failure) and records the session's last error. An
// empty message takes the table's message for the code.
void SetFunctionResult(int16_t code, const std::string& message, void* result, const void* env,
                       bool recordSuccess = true);
void SetResultText(const std::string& text, void* result);
void SetResultIntAsText(int32_t value, void* result);
void GetLastErrorCode(const void* env, void* result);
void GetLastErrorMessage(const void* env, void* result);

}  // namespace pinwright
