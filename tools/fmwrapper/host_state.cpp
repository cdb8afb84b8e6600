#include "host_state.h"

namespace fmwrapper::detail {

HostState& State() {
  static HostState state;
  return state;
}

int32_t HostState::TakeCall(bool canFail) {
  ++calls;
  const auto found = injectedFailures.find(calls);
  if (found == injectedFailures.end()) return 0;
  const int32_t code = found->second;
  injectedFailures.erase(found);
  if (!canFail) {
    injectedFailures.emplace(calls + 1, code);
    return 0;
  }
  // Two injections on one call: the call fails once, the other is spent too.
  injectedFailures.erase(calls);
  return code;
}

void HostState::ForgetEverything() {
  objects.ResetCount();
  calls = 0;
  injectedFailures.clear();
  misuses.clear();
  registryEvents.clear();
  registered.clear();
  refusals.clear();
  fileName = "Demo.fmp12";
  scriptStarts.clear();
  startScriptAnswer = 0;
}

}  // namespace fmwrapper::detail
