/*
 * Turns a host error record into an exception, and returns quietly for any other code.
 */
#include "shell/host_call.h"

#include <new>

namespace pinwright {

void RaiseHostError(const HostErrorRecord& record) {
  if (record.code == kHostErrorNoMemory) throw std::bad_alloc();
  if (record.code == kHostErrorGeneral) throw HostFailure();
}

}  // namespace pinwright
