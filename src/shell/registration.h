// Registering the function table with the host and taking it back.
#pragma once

#include <cstdint>

#include "shell/function_table.h"
#include "shell/host_api.h"

namespace pinwright {

// Registers every function and, on hosts from version 57 on, every step that
// has a definition. False after a refusal or a host failure, with nothing
// left registered.
bool RegisterFunctions();
// Unregisters every function and step of the table, whatever the host's
// version; the host's answers are not looked at.
void UnregisterFunctions();

// The host's answer: 0 when registered.
int32_t RegisterFunctionPlain(int16_t id, int16_t minArgs, int16_t maxArgs, uint32_t flags,
                              HostFunctionHandler handler);
int32_t RegisterFunctionWithDescription(int16_t id, int16_t minArgs, int16_t maxArgs,
                                        uint32_t flags, HostFunctionHandler handler,
                                        const char* description);
// 0 also when the host is too old for steps or the step has no definition.
uint16_t RegisterScriptStep(int16_t sdkVersion, int16_t stepId, const char* name,
                            const char* definition, const char* description,
                            HostFunctionHandler handler);
uint16_t UnregisterFunction(int16_t id);
// Always 0: a step the host does not know is no failure.
uint16_t UnregisterScriptStep(int16_t stepId);

}  // namespace pinwright
