// Every FM_ call carries an error record; a host that reports running out of
// memory or failing must not be ignored, and must not unwind into the host.
// Calls go through HostCall so the record is checked the same way everywhere.
#pragma once

#include <stdexcept>
#include <type_traits>

#include "shell/host_api.h"

namespace pinwright {

// The host reported a general failure (host error 2) for one of its calls.
class HostFailure : public std::runtime_error {
 public:
  HostFailure() : std::runtime_error("host call failed") {}
};

// Host error 1 becomes std::bad_alloc, 2 a HostFailure; any other code is
// not the host's way of reporting a failure and is ignored.
void RaiseHostError(const HostErrorRecord& record);

// Calls `operation` with the arguments and a fresh error record, then raises
// what the host reported.
template <typename Operation, typename... Args>
auto HostCall(Operation operation, Args... args) {
  HostErrorRecord record{1, kHostErrorNone};
  if constexpr (std::is_void_v<decltype(operation(args..., &record))>) {
    operation(args..., &record);
    RaiseHostError(record);
  } else {
    auto answer = operation(args..., &record);
    RaiseHostError(record);
    return answer;
  }
}

}  // namespace pinwright
