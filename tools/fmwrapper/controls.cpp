// The controls a test or fmhost uses to set up, watch and disturb the host.
#include <cstdio>
#include <mutex>
#include <utility>

#include "fmwrapper_control.h"
#include "host_failure.h"
#include "host_state.h"
#include "unicode.h"

namespace fmwrapper {
namespace {

using detail::HostState;
using detail::State;

// Runs `body` on the host state under its lock.
template <typename Body>
auto Locked(Body&& body) {
  // Each control and StartScript take the same mutex as the FM_ operations, so their reads and
  // writes never interleave with a host call.
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  return std::forward<Body>(body)(state);
}

// FileMaker calls this with the script the plug-in asked for.
int32_t StartScript(const void* fileName, const void* scriptName, uint8_t control,
                    const void* parameterData) {
  // Runs outside HostCall, so a script start is not counted in CallCount and injected failures
  // never fall on it. A bad file, script or parameter pointer is logged as a misuse and answered
  // with the general host error, and nothing is added to scriptStarts.
  return Locked([&](HostState& state) -> int32_t {
    try {
      ScriptStart start;
      start.fileName = unicode::Utf16ToUtf8(state.objects.Find<detail::Text>(fileName)->units);
      start.scriptName = unicode::Utf16ToUtf8(state.objects.Find<detail::Text>(scriptName)->units);
      // A null parameter is allowed and leaves the parameter empty. A non-null one must be a live
      // data object, and its text is taken.
      if (parameterData != nullptr) {
        start.parameter =
            unicode::Utf16ToUtf8(state.objects.Find<detail::Data>(parameterData)->text.units);
      }
      start.control = control;
      state.scriptStarts.push_back(std::move(start));
      // The code set by SetStartScriptAnswer, which is 0 after Reset.
      return state.startScriptAnswer;
    } catch (const detail::HostFailure& failure) {
      state.misuses.push_back("startScript: " + failure.message);
      std::fprintf(stderr, "fmwrapper: startScript: %s\n", failure.message.c_str());
      return kHostErrorGeneral;
    }
  });
}

}  // namespace

void Reset() {
  // Live host objects stay usable. Only the count starts over, so LiveObjects does not count
  // objects made before this.
  Locked([](HostState& state) { state.ForgetEverything(); });
}

std::vector<RegistryEvent> RegistryEvents() {
  // Returns a copy taken under the lock, so the caller's vector does not change with later calls.
  return Locked([](HostState& state) { return state.registryEvents; });
}

std::vector<RegisteredEntry> Registered() {
  return Locked([](HostState& state) { return state.registered; });
}

void RefuseRegistration(int16_t id, int32_t code) {
  Locked([&](HostState& state) {
    // Refusals are keyed by id alone, for functions and steps of any plug-in. A code of 0
    // withdraws the refusal.
    if (code == 0) {
      state.refusals.erase(id);
    } else {
      state.refusals[id] = code;
    }
  });
}

void FailCall(uint64_t n, int32_t code) {
  // n counts from the next call: with 5 calls made, FailCall(2, 1) targets call 7. An n of 0 would
  // name a call already made, so it is ignored.
  if (n == 0) return;
  Locked([&](HostState& state) { state.injectedFailures.emplace(state.calls + n, code); });
}

uint64_t CallCount() {
  return Locked([](HostState& state) { return state.calls; });
}

int64_t LiveObjects() {
  return Locked([](HostState& state) { return state.objects.LiveSinceReset(); });
}

std::vector<std::string> Misuses() {
  return Locked([](HostState& state) { return state.misuses; });
}

void SetFileName(const std::string& utf8) {
  Locked([&](HostState& state) { state.fileName = utf8; });
}

std::vector<ScriptStart> ScriptStarts() {
  return Locked([](HostState& state) { return state.scriptStarts; });
}

void SetStartScriptAnswer(int32_t code) {
  Locked([&](HostState& state) { state.startScriptAnswer = code; });
}

HostStartScriptProc StartScriptCallback() { return &StartScript; }

std::string TextToUtf8(const void* text) {
  return Locked([&](HostState& state) -> std::string {
    // Not counted as an FM_ call. An unknown pointer gives an empty string and is not recorded as
    // a misuse.
    try {
      return unicode::Utf16ToUtf8(state.objects.Find<detail::Text>(text)->units);
    } catch (const detail::HostFailure&) {
      return {};
    }
  });
}

}  // namespace fmwrapper
