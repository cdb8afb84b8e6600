/*
 * Registers the nine table rows with the host in table order. Hosts before version 55 get plain
 * functions. Later hosts get each function with its description plus a script step whose id is 200
 * above the function's. If any row fails, the rows already taken are unregistered newest first, so
 * registration ends with all rows or none. Each host call builds its own PluginId and texts, which
 * are released when it returns or raises.
 */
#include "shell/registration.h"

#include <cstddef>

#include "shell/call_record.h"
#include "shell/host_call.h"
#include "shell/host_objects.h"
#include "shell/inline_documentation.h"
#include "shell/string_resources.h"

namespace pinwright {
namespace {

constexpr int16_t kFirstVersionWithDescriptions = 55;
constexpr uint16_t kFirstVersionWithSteps = 57;

// Taking back is best effort: a failure on one entry must not keep the
// others registered, or the host would call into a plug-in that is gone.
template <typename Operation>
void BestEffort(Operation operation) noexcept {
  try {
    operation();
  } catch (...) {
  }
}

void UnregisterRow(const FunctionRow& row, int16_t sdkVersion) noexcept {
  BestEffort([&] { UnregisterFunction(row.id); });
  // Steps are unregistered only for versions that RegisterRow attempts steps for; BestEffort
  // absorbs a refusal for a step that was never registered.
  if (sdkVersion >= kFirstVersionWithDescriptions) {
    BestEffort([&] { UnregisterScriptStep(static_cast<int16_t>(kScriptStepIdOffset + row.id)); });
  }
}

// Newest first: the rows before `count`.
void UnregisterEarlierRows(size_t count, int16_t sdkVersion) noexcept {
  while (count > 0) UnregisterRow(Functions()[--count], sdkVersion);
}

// True when the row's function (and step, where there is one) is registered.
// A refused step takes its function back.
bool RegisterRow(const FunctionRow& row, int16_t sdkVersion) {
  // Before 55 there is neither a description nor a step; a host answer of 0 means success.
  if (sdkVersion < kFirstVersionWithDescriptions) {
    return RegisterFunctionPlain(row.id, row.minArgs, row.maxArgs, kHostFunctionFlags,
                                 row.handler) == 0;
  }
  if (RegisterFunctionWithDescription(row.id, row.minArgs, row.maxArgs, kHostFunctionFlags,
                                      row.handler, row.description) != 0) {
    return false;
  }
  // For example, function 3 gets step 203.
  const int16_t stepId = static_cast<int16_t>(kScriptStepIdOffset + row.id);
  // RegisterScriptStep answers 0 without calling the host for hosts before 57 or for a row with an
  // empty definition, so such a row counts as registered with only its function.
  if (RegisterScriptStep(sdkVersion, stepId, row.stepName, row.stepDefinition, "", row.handler) !=
      0) {
    // Taking the function back leaves nothing of the row behind; BestEffort keeps the false answer
    // even if that call raises.
    BestEffort([&] { UnregisterFunction(row.id); });
    return false;
  }
  return true;
}

int32_t RegisterFunction(int16_t id, int16_t minArgs, int16_t maxArgs, uint32_t flags,
                         HostFunctionHandler handler, const char* description) {
  const PluginId pluginId;
  HostText name;
  // The name and the prototype are both loaded from the same resource id and differ only in the
  // last argument.
  LoadResourceText(kPrototypeResourceBase + id, name, true);
  HostText prototype;
  LoadResourceText(kPrototypeResourceBase + id, prototype, false);
  // A null description, from the plain path, never appends; the inline flag decides whether a
  // given text is appended.
  if (description != nullptr) {
    HostText documentation;
    documentation.Assign(description);
    if (IsInlineDocumentationOn()) prototype.Append(documentation.get());
  }
  return HostCall(FM_ExprEnv_RegisterExternalFunction, pluginId.get(), id, name.get(),
                  prototype.get(), minArgs, maxArgs, flags, handler);
}

}  // namespace

bool RegisterFunctions() {
  const int16_t sdkVersion = CurrentSdkVersion();
  const FunctionTable& rows = Functions();
  // For example, if row 4 fails, rows 3, 2, 1 and 0 are taken back in that order and false is
  // returned.
  for (size_t done = 0; done < rows.size(); ++done) {
    bool registered = false;
    try {
      registered = RegisterRow(rows[done], sdkVersion);
    } catch (...) {
      // The host failed somewhere inside the row: whatever of it the host
      // took is taken back with the rows before it.
      UnregisterRow(rows[done], sdkVersion);
    }
    if (!registered) {
      UnregisterEarlierRows(done, sdkVersion);
      return false;
    }
  }
  return true;
}

// Every row's function and step are unregistered, whatever the host version, newest first; each
// call is separate, so one failure leaves the others to run.
void UnregisterFunctions() {
  const FunctionTable& rows = Functions();
  for (size_t i = rows.size(); i-- > 0;) {
    const int16_t id = rows[i].id;
    BestEffort([&] { UnregisterFunction(id); });
    BestEffort([&] { UnregisterScriptStep(static_cast<int16_t>(kScriptStepIdOffset + id)); });
  }
}

int32_t RegisterFunctionPlain(int16_t id, int16_t minArgs, int16_t maxArgs, uint32_t flags,
                              HostFunctionHandler handler) {
  return RegisterFunction(id, minArgs, maxArgs, flags, handler, nullptr);
}

int32_t RegisterFunctionWithDescription(int16_t id, int16_t minArgs, int16_t maxArgs,
                                        uint32_t flags, HostFunctionHandler handler,
                                        const char* description) {
  // Null becomes an empty text, so the appending branch still runs and appends nothing.
  return RegisterFunction(id, minArgs, maxArgs, flags, handler,
                          description != nullptr ? description : "");
}

uint16_t RegisterScriptStep(int16_t sdkVersion, int16_t stepId, const char* name,
                            const char* definition, const char* description,
                            HostFunctionHandler handler) {
  // Versions below 57, and a missing or empty name or definition, answer 0, which callers treat as
  // success without any host call.
  if (static_cast<uint16_t>(sdkVersion) < kFirstVersionWithSteps) return 0;
  if (name == nullptr || definition == nullptr || *name == '\0' || *definition == '\0') return 0;
  const PluginId pluginId;
  HostText nameText;
  // Step texts are assigned as UTF-8, while the function description is assigned in the native
  // encoding.
  nameText.Assign(name, kHostEncodingUtf8);
  HostText definitionText;
  definitionText.Assign(definition, kHostEncodingUtf8);
  HostText descriptionText;
  descriptionText.Assign(description != nullptr ? description : "", kHostEncodingUtf8);
  const int32_t answer =
      HostCall(FM_ExprEnv_RegisterScriptStep, pluginId.get(), stepId, nameText.get(),
               definitionText.get(), descriptionText.get(), kHostScriptStepFlags, handler);
  return static_cast<uint16_t>(answer);
}

uint16_t UnregisterFunction(int16_t id) {
  const PluginId pluginId;
  return static_cast<uint16_t>(HostCall(FM_ExprEnv_UnRegisterExternalFunction, pluginId.get(), id));
}

// The host's answer is discarded, so 0 is always returned; a reported failure still raises through
// HostCall.
uint16_t UnregisterScriptStep(int16_t stepId) {
  const PluginId pluginId;
  HostCall(FM_ExprEnv_UnRegisterScriptStep, pluginId.get(), stepId);
  return 0;
}

}  // namespace pinwright
