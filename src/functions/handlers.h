// The handlers of the nine host functions; one handler also serves the
// function's script step. Every handler returns 0 and reports through the
// result and the session's last error.
#pragma once

#include <cstdint>

namespace pinwright {

int16_t Arduino_Version(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Get(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Set(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Read(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Write(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Connect(int16_t functionId, const void* env, const void* parameters, void* result);
int16_t Arduino_Disconnect(int16_t functionId, const void* env, const void* parameters,
                           void* result);
int16_t Arduino_SetScriptEvent(int16_t functionId, const void* env, const void* parameters,
                               void* result);
int16_t Arduino_Reboot(int16_t functionId, const void* env, const void* parameters, void* result);

}  // namespace pinwright
