// The functions whose board commands are not built yet answer "?" and record
// "Not Implemented", so a solution can already call them and read why.
#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "shell/error_codes.h"
#include "shell/results.h"

namespace pinwright {
namespace {

int16_t NotImplemented(const void* env, void* result) {
  return RunHandler(env, result, [&] { SetFunctionResult(kNotImplemented, "", result, env); });
}

}  // namespace

int16_t Arduino_SetScriptEvent(int16_t, const void* env, const void*, void* result) {
  return NotImplemented(env, result);
}

}  // namespace pinwright
