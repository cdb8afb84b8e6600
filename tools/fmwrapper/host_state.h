// The stand-in host's one global state. A server host may call from several
// threads, so everything here is touched only under `mutex`.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fmwrapper_control.h"
#include "object_registry.h"

namespace fmwrapper::detail {

struct HostState {
  std::mutex mutex;
  ObjectRegistry objects;

  uint64_t calls = 0;
  // Call number -> host error code to report on that call.
  std::multimap<uint64_t, int32_t> injectedFailures;
  std::vector<std::string> misuses;

  std::vector<RegistryEvent> registryEvents;
  std::vector<RegisteredEntry> registered;  // in registration order
  std::map<int16_t, int32_t> refusals;

  std::string fileName;  // UTF-8
  std::vector<ScriptStart> scriptStarts;
  int32_t startScriptAnswer = 0;

  HostState() { ForgetEverything(); }

  // Counts one FM_ call and answers the error code injected for it, or 0.
  // Calls that cannot fail pass an injection on to the next call.
  int32_t TakeCall(bool canFail);
  void ForgetEverything();
};

HostState& State();

}  // namespace fmwrapper::detail
