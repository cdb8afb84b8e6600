// The frame of every FM_ operation: one lock, the call count, injected
// failures, and no exception ever crossing back into the plug-in.
#pragma once

#include <cstdio>
#include <new>
#include <type_traits>
#include <utility>

#include "host_failure.h"
#include "host_state.h"

namespace fmwrapper::detail {

// Deleting must always work: a plug-in frees its objects from destructors and
// has no way to recover from a delete that did not happen.
enum class CallKind { kCanFail, kAlwaysWorks };

template <typename Result, typename Body>
Result HostCall(const char* operation, HostErrorRecord* err, CallKind callKind, Body&& body) {
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (err != nullptr) err->code = kHostErrorNone;
  int32_t code = state.TakeCall(callKind == CallKind::kCanFail);
  if (code == kHostErrorNone) {
    try {
      if constexpr (std::is_void_v<Result>) {
        std::forward<Body>(body)(state);
        return;
      } else {
        return std::forward<Body>(body)(state);
      }
    } catch (const HostFailure& failure) {
      if (failure.misuse) {
        state.misuses.push_back(std::string(operation) + ": " + failure.message);
        std::fprintf(stderr, "fmwrapper: %s: %s\n", operation, failure.message.c_str());
      }
      code = failure.code;
    } catch (const std::bad_alloc&) {
      code = kHostErrorNoMemory;
    } catch (...) {
      code = kHostErrorGeneral;
    }
  }
  if (err != nullptr) err->code = code;
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace fmwrapper::detail
