// Waiting for a descriptor on POSIX, shared by the serial and TCP transports.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace pinwright {

// One poll of `fd` for `events`, at most `timeout` long; 0 when the time
// passed, negative when the poll failed.
inline int PollFor(int fd, short events, std::chrono::milliseconds timeout) {
  const int ms = timeout.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout.count());
  pollfd waiting{fd, events, 0};
  int ready = 0;
  do {
    ready = ::poll(&waiting, 1, ms);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

}  // namespace pinwright
