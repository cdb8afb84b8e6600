// How an FM_ operation gives up: the code lands in the caller's error record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "shell/host_api.h"

namespace fmwrapper::detail {

struct HostFailure {
  int32_t code = kHostErrorGeneral;
  std::string message;
  // The caller passed something that is not a live host object of the right
  // kind: a bug in the caller, reported loudly.
  bool misuse = false;
};

inline HostFailure Misuse(std::string message) {
  return HostFailure{kHostErrorGeneral, std::move(message), true};
}

inline HostFailure GeneralFailure(std::string message) {
  return HostFailure{kHostErrorGeneral, std::move(message), false};
}

}  // namespace fmwrapper::detail
