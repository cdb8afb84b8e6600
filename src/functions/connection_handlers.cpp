// Placeholder until the board link lands: these answer "Not Implemented".
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/results.h"

namespace pinwright {

int16_t Arduino_Connect(int16_t, const void* env, const void*, void* result) {
  SetFunctionResult(kNotImplemented, "", result, env);
  return 0;
}
int16_t Arduino_Disconnect(int16_t, const void* env, const void*, void* result) {
  SetFunctionResult(kNotImplemented, "", result, env);
  return 0;
}
int16_t Arduino_Reboot(int16_t, const void* env, const void*, void* result) {
  SetFunctionResult(kNotImplemented, "", result, env);
  return 0;
}

}  // namespace pinwright
