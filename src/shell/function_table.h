// The nine host functions and their script steps, in registration order.
#pragma once

#include <array>
#include <cstdint>

#include "shell/host_api.h"

namespace pinwright {

// Step n + 200 is served by the handler of function n.
inline constexpr int16_t kScriptStepIdOffset = 200;
// A maximum parameter count of -1: no upper limit.
inline constexpr int16_t kNoMaximum = -1;

struct FunctionRow {
  int16_t id;
  int16_t minArgs;
  int16_t maxArgs;
  HostFunctionHandler handler;
  const char* stepName;
  // Empty for the functions that are no script step.
  const char* stepDefinition;
  // Appended to the prototype while the inline documentation is on.
  const char* description;
};

using FunctionTable = std::array<FunctionRow, 9>;

const FunctionTable& Functions();

}  // namespace pinwright
