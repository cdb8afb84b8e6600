// One lock for all board work of the process. A server host calls from
// several threads: one session's Connect may reallocate the open-connection
// list while another's exchange holds a reference into it, and two exchanges
// on one link would interleave their bytes. Every host call that reaches the
// board link and every idle poll hold this lock for their whole run.
//
// It is recursive: a host that starts a script or calls one of the
// plug-in's functions from inside a callback, on the same thread, must not
// deadlock.
#pragma once

#include <mutex>

namespace pinwright {

std::recursive_mutex& BoardWorkMutex();

using BoardWorkLock = std::lock_guard<std::recursive_mutex>;

}  // namespace pinwright
