// FM_ExprEnv_Register* and FM_ExprEnv_UnRegister*: the host's list of plug-in
// functions and script steps, with every request kept in order for replay.
#include <algorithm>

#include "host_call.h"
#include "shell/host_api.h"
#include "unicode.h"

using fmwrapper::RegisteredEntry;
using fmwrapper::RegistryEvent;
using fmwrapper::detail::CallKind;
using fmwrapper::detail::HostCall;
using fmwrapper::detail::HostState;
using fmwrapper::detail::Misuse;
using fmwrapper::detail::QuadChar;
using fmwrapper::detail::Text;

namespace {

// FileMaker's answer for a function or step it does not know.
constexpr int32_t kNotRegistered = 1;

std::string TextOf(const HostState& state, const void* text) {
  // A pointer that is not a live text throws a misuse. That ends the whole registration call
  // before anything is recorded.
  return fmwrapper::unicode::Utf16ToUtf8(state.objects.Find<Text>(text)->units);
}

auto FindRegistered(HostState& state, const std::string& pluginId, bool isStep, int16_t id) {
  // Matches on plug-in id, kind and id together, so a function and a step may share an id, and so
  // may two plug-ins. Returns the end iterator when nothing matches.
  return std::find_if(
      state.registered.begin(), state.registered.end(), [&](const RegisteredEntry& entry) {
        return entry.pluginId == pluginId && entry.isStep == isStep && entry.id == id;
      });
}

int32_t Register(HostState& state, RegistryEvent event) {
  // A missing handler is rejected before the refusal check. Such a call logs no event, and its
  // error record carries the general error.
  if (event.handler == nullptr) throw Misuse("no handler");
  // Refusals are looked up by id alone, whatever the plug-in or kind.
  const auto refusal = state.refusals.find(event.id);
  event.answer = refusal == state.refusals.end() ? 0 : refusal->second;
  // A refused registration leaves any entry already registered under the same key in place.
  if (event.answer == 0) {
    const bool isStep = event.kind == RegistryEvent::kRegisterStep;
    // Registering an id again replaces what was there.
    const auto existing = FindRegistered(state, event.pluginId, isStep, event.id);
    // The old entry is erased and the new one appended, so a replaced entry moves to the end of
    // the registration order.
    if (existing != state.registered.end()) state.registered.erase(existing);
    RegisteredEntry entry;
    entry.isStep = isStep;
    entry.id = event.id;
    entry.name = event.name;
    entry.prototype = event.prototype;
    entry.description = event.description;
    entry.minArgs = event.minArgs;
    entry.maxArgs = event.maxArgs;
    entry.flags = event.flags;
    entry.handler = event.handler;
    entry.pluginId = event.pluginId;
    state.registered.push_back(std::move(entry));
  }
  // Copied first because event is moved into the log on the next line.
  const int32_t answer = event.answer;
  // Every request is logged, accepted or refused, together with the answer it got.
  state.registryEvents.push_back(std::move(event));
  return answer;
}

int32_t Unregister(HostState& state, RegistryEvent event) {
  const bool isStep = event.kind == RegistryEvent::kUnregisterStep;
  const auto existing = FindRegistered(state, event.pluginId, isStep, event.id);
  if (existing == state.registered.end()) {
    // Unregistering something that is not registered is answered with 1 and still logged. It is
    // not thrown, so the error record stays clear.
    event.answer = kNotRegistered;
  } else {
    state.registered.erase(existing);
    event.answer = 0;
  }
  const int32_t answer = event.answer;
  state.registryEvents.push_back(std::move(event));
  return answer;
}

}  // namespace

extern "C" {

int32_t FM_ExprEnv_RegisterExternalFunction(const void* pluginId, int16_t id, const void* name,
                                            const void* prototype, int16_t minArgs, int16_t maxArgs,
                                            uint32_t flags, HostFunctionHandler handler,
                                            HostErrorRecord* err) {
  return HostCall<int32_t>("FM_ExprEnv_RegisterExternalFunction", err, CallKind::kCanFail,
                           [&](HostState& state) {
                             // Value-initialized, so the description stays empty for functions.
                             RegistryEvent event{};
                             event.kind = RegistryEvent::kRegisterFunction;
                             // The four characters of a live four-character id. The text arguments
                             // below are converted in order, and any bad pointer stops the call
                             // before Register.
                             event.pluginId = state.objects.Find<QuadChar>(pluginId)->chars;
                             event.id = id;
                             event.name = TextOf(state, name);
                             event.prototype = TextOf(state, prototype);
                             event.minArgs = minArgs;
                             event.maxArgs = maxArgs;
                             event.flags = flags;
                             event.handler = handler;
                             return Register(state, std::move(event));
                           });
}

int32_t FM_ExprEnv_RegisterScriptStep(const void* pluginId, int16_t id, const void* name,
                                      const void* definition, const void* description,
                                      uint32_t flags, HostFunctionHandler handler,
                                      HostErrorRecord* err) {
  return HostCall<int32_t>("FM_ExprEnv_RegisterScriptStep", err, CallKind::kCanFail,
                           [&](HostState& state) {
                             // minArgs and maxArgs stay 0 for steps, and the step's definition is
                             // kept in the prototype field.
                             RegistryEvent event{};
                             event.kind = RegistryEvent::kRegisterStep;
                             event.pluginId = state.objects.Find<QuadChar>(pluginId)->chars;
                             event.id = id;
                             event.name = TextOf(state, name);
                             event.prototype = TextOf(state, definition);
                             event.description = TextOf(state, description);
                             event.flags = flags;
                             event.handler = handler;
                             return Register(state, std::move(event));
                           });
}

int32_t FM_ExprEnv_UnRegisterExternalFunction(const void* pluginId, int16_t id,
                                              HostErrorRecord* err) {
  return HostCall<int32_t>("FM_ExprEnv_UnRegisterExternalFunction", err, CallKind::kCanFail,
                           [&](HostState& state) {
                             // Only the plug-in id and the id matter for removal; the other fields
                             // stay empty in the logged event.
                             RegistryEvent event{};
                             event.kind = RegistryEvent::kUnregisterFunction;
                             event.pluginId = state.objects.Find<QuadChar>(pluginId)->chars;
                             event.id = id;
                             return Unregister(state, std::move(event));
                           });
}

int32_t FM_ExprEnv_UnRegisterScriptStep(const void* pluginId, int16_t id, HostErrorRecord* err) {
  return HostCall<int32_t>("FM_ExprEnv_UnRegisterScriptStep", err, CallKind::kCanFail,
                           [&](HostState& state) {
                             RegistryEvent event{};
                             event.kind = RegistryEvent::kUnregisterStep;
                             event.pluginId = state.objects.Find<QuadChar>(pluginId)->chars;
                             event.id = id;
                             return Unregister(state, std::move(event));
                           });
}

}  // extern "C"
