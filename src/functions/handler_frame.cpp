/*
 * Records -50 for a failed handler, swallowing anything that recording throws.
 */
#include "functions/handler_frame.h"

#include "shell/error_codes.h"
#include "shell/results.h"

namespace pinwright {

void ReportHandlerFailure(const void* env, void* result) noexcept {
  try {
    SetFunctionResult(kWrongParameter, "", result, env);
  } catch (...) {
  }
}

}  // namespace pinwright
