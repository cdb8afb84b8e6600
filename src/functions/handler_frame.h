// The frame every handler runs in. The host must never see an exception, and
// a handler always answers 0: its outcome travels in the result and the
// session's last error.
#pragma once

#include <cstdint>

#include "board/board_lock.h"

namespace pinwright {

// Records a handler that failed with an exception as -50 with the error
// table's message. A host that fails again while this is recorded is
// ignored: there is nobody left to tell.
void ReportHandlerFailure(const void* env, void* result) noexcept;

// Runs `body` under the board-work lock and answers the host's 0; whatever
// the body raises (a host error, lack of memory, a failed conversion) is
// reported by ReportHandlerFailure instead of reaching the host:
//
//   int16_t Arduino_Foo(int16_t, const void* env, const void* parameters, void* result) {
//     return RunHandler(env, result, [&] { ... SetFunctionResult(...); });
//   }
template <typename Body>
int16_t RunHandler(const void* env, void* result, Body&& body) noexcept {
  try {
    const BoardWorkLock lock(BoardWorkMutex());
    body();
  } catch (...) {
    ReportHandlerFailure(env, result);
  }
  return 0;
}

}  // namespace pinwright
