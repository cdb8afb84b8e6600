/*
 * A Watch registers a deadline and a message under a fresh id when it is made, and removes them
 * when it ends. One background thread, started by the first Add, sleeps until the earliest
 * deadline or until changed_ signals an addition, a removal or a stop. It ends the process if a
 * deadline passes while its entry remains. mutex_ guards all of this shared state.
 */
#include "hang_watchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace fmhost {

HangWatchdog::HangWatchdog(int exitStatus) : exitStatus_(exitStatus) {}

HangWatchdog::~HangWatchdog() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so Run cannot check stopping_ and then miss the notification.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

HangWatchdog::Watch::Watch(HangWatchdog& watchdog, std::string message,
                           std::chrono::steady_clock::duration limit)
    : watchdog_(watchdog),
      id_(watchdog.Add({std::chrono::steady_clock::now() + limit, std::move(message)})) {}

HangWatchdog::Watch::~Watch() { watchdog_.Remove(id_); }

uint64_t HangWatchdog::Add(Watched watched) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  const uint64_t id = nextId_++;
  watched_.emplace(id, std::move(watched));
  // Wakes Run to pick its deadline again, since a new watch may end before the one it is waiting
  // for.
  changed_.notify_all();
  return id;
}

void HangWatchdog::Remove(uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  watched_.erase(id);
  changed_.notify_all();
}

void HangWatchdog::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (watched_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto first = std::min_element(
        watched_.begin(), watched_.end(),
        [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    if (std::chrono::steady_clock::now() >= first->second.deadline) {
      // The hung thread still holds whatever it held: nothing may wait for
      // it, not even the exit handlers.
      std::fprintf(stderr, "%s\n", first->second.message.c_str());
      std::fflush(stderr);
      std::_Exit(exitStatus_);
    }
    // A copy: the watch may end, and its entry go, during the wait.
    const auto deadline = first->second.deadline;
    changed_.wait_until(lock, deadline);
  }
}

}  // namespace fmhost
