/*
 * Moves values between host texts and native byte strings, and wraps the few host operations the
 * handlers need. Every read goes through ReadUnits and then platform::Utf16ToNative. The plain
 * variants turn a host failure into an empty string, while the OrRaise variants let it propagate.
 * Host objects created here are held by HostText and HostData, so they are released on every path.
 */
#include "shell/host_values.h"

#include <exception>

#include "platform/code_page.h"
#include "shell/call_record.h"
#include "shell/host_call.h"
#include "shell/host_objects.h"

namespace pinwright {
namespace {

// What StartHostScript answers when the host gave no way to start a script.
constexpr uint16_t kStartScriptUnavailable = 3;

// The host's units up to the first NUL unit; a host that fails while they
// are read raises its failure.
std::u16string ReadUnits(const void* text) {
  if (text == nullptr) return std::u16string();
  const uint32_t size = TextSize(text);
  // The buffer is one zeroed unit longer than the size, so the units end in a NUL even when the
  // host fills all of them; the resize then cuts at the first NUL.
  std::u16string units(size_t{size} + 1, u'\0');
  TextGetUnicode(text, reinterpret_cast<uint16_t*>(units.data()), 0, size);
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  return units;
}

std::vector<std::string> ConvertParameters(const void* parameters,
                                           std::string (*convert)(const void*)) {
  const uint32_t count = ParameterCount(parameters);
  std::vector<std::string> strings;
  strings.reserve(count);
  for (uint32_t i = 0; i < count; ++i) strings.push_back(convert(ParameterText(parameters, i)));
  return strings;
}

}  // namespace

std::string TextToString(const void* text) {
  std::u16string units;
  try {
    units = ReadUnits(text);
  } catch (const std::exception&) {
    // What the host failed to hand over reads as empty.
  }
  return platform::Utf16ToNative(units);
}

std::string TextToStringOrRaise(const void* text) {
  return platform::Utf16ToNative(ReadUnits(text));
}

std::vector<std::string> ParametersToStrings(const void* parameters) {
  return ConvertParameters(parameters, TextToString);
}

std::vector<std::string> ParametersToStringsOrRaise(const void* parameters) {
  return ConvertParameters(parameters, TextToStringOrRaise);
}

uint32_t ParameterCount(const void* parameters) { return HostCall(FM_DataVect_Size, parameters); }

const void* ParameterText(const void* parameters, uint32_t index) {
  return HostCall(FM_DataVect_AtAsText, parameters, index);
}

int32_t FindKeyword(const void* text, const char* const* table, uint32_t count) {
  if (count == 0 || table == nullptr) return -1;
  // The caller's text is copied before it is lower-cased, so it stays unchanged; both sides are
  // lower-cased by the host, so case is ignored under its rules.
  HostText wanted;
  wanted.Append(text);
  wanted.Lowercase();
  HostText row;
  for (uint32_t i = 0; i < count; ++i) {
    row.Assign(table[i]);
    row.Lowercase();
    if (TextEquals(wanted.get(), row.get())) return static_cast<int32_t>(i);
  }
  return -1;
}

uint16_t StartHostScript(const std::string& fileName, const std::string& scriptName,
                         const std::string& parameter, uint8_t control) {
  const HostCallRecord* record = CurrentCallRecord();
  // Without a current record or a script callback, 3 is answered before any host object is
  // created.
  if (record == nullptr || record->startScript == nullptr) return kStartScriptUnavailable;
  HostText fileText;
  fileText.Assign(fileName);
  HostText scriptText;
  scriptText.Assign(scriptName);
  HostText parameterText;
  parameterText.Assign(parameter);
  const HostData parameterData;
  DataSetText(parameterData.get(), parameterText.get());
  // The call bypasses HostCall, so its 32-bit answer is returned, cut to 16 bits, and never
  // raised.
  const int32_t answer =
      record->startScript(fileText.get(), scriptText.get(), control, parameterData.get());
  return static_cast<uint16_t>(answer);
}

uint16_t EvaluateGet(const void* env, const std::string& name, void* result) {
  HostText expression;
  // For the name AccountName, the expression is Get ( AccountName).
  expression.Assign("Get ( " + name + ")");
  return static_cast<uint16_t>(HostCall(FM_ExprEnv_Evaluate, env, expression.get(), result));
}

std::string GetHostValue(const void* env, std::string name) {
  const HostData value;
  // The evaluation's answer is ignored; a failure reported in the error record has already raised.
  EvaluateGet(env, name, value.get());
  // An empty value is the host's answer, never a failure to read it.
  return TextToStringOrRaise(DataAsText(value.get()));
}

}  // namespace pinwright
