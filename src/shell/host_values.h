// Carrying values between host texts and the plug-in's byte strings (native
// code page).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pinwright {

// The host's text in the native code page; empty when the host fails while
// it is read.
std::string TextToString(const void* text);
// The same, but a host failure while the text is read raises that failure,
// for a caller to whom an empty text means something else.
std::string TextToStringOrRaise(const void* text);
std::vector<std::string> ParametersToStrings(const void* parameters);
// Every parameter by TextToStringOrRaise, for a handler that would otherwise
// send an empty value for one the host failed to hand over.
std::vector<std::string> ParametersToStringsOrRaise(const void* parameters);
// The parameter count and the i-th parameter's host text (FM_DataVect_*).
uint32_t ParameterCount(const void* parameters);
const void* ParameterText(const void* parameters, uint32_t index);
// Index of the first row equal to the text under the host's lower-casing, or -1.
int32_t FindKeyword(const void* text, const char* const* table, uint32_t count);
uint16_t StartHostScript(const std::string& fileName, const std::string& scriptName,
                         const std::string& parameter, uint8_t control);
uint16_t EvaluateGet(const void* env, const std::string& name, void* result);
// The value of "Get ( name)" as text; a host failure while it is read raises.
std::string GetHostValue(const void* env, std::string name);

}  // namespace pinwright
