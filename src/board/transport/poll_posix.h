// Waiting for a descriptor on POSIX, shared by the serial and TCP transports.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "board/clock.h"

namespace pinwright {

// Waits at most `bound`, on `clock`, until `fd` is ready for `events`: above
// 0 when it is, 0 when the time passed, negative when the poll failed.
inline int WaitForDescriptor(Clock& clock, int fd, short events, std::chrono::milliseconds bound) {
  int ready = 0;
  clock.WaitFor(bound, [&](std::chrono::milliseconds timeout) {
    const int ms = timeout.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout.count());
    pollfd waiting{fd, events, 0};
    do {
      ready = ::poll(&waiting, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
  });
  return ready;
}

}  // namespace pinwright
