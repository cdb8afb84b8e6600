// Ends the process when watched work has not finished in time: a run whose
// call hangs then fails within a bound of its own, with a message that names
// the call, rather than at an outer time-out that names nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fmhost {

class HangWatchdog {
 public:
  // A process it ends exits with `exitStatus`.
  explicit HangWatchdog(int exitStatus);
  ~HangWatchdog();
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

  // Watches the work done while it lives. Still alive `limit` after it was
  // made, it ends the process with `message` on standard error. Several may
  // live at once, on any threads.
  class Watch {
   public:
    Watch(HangWatchdog& watchdog, std::string message, std::chrono::steady_clock::duration limit);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    HangWatchdog& watchdog_;
    uint64_t id_;
  };

 private:
  struct Watched {
    std::chrono::steady_clock::time_point deadline;
    std::string message;
  };

  uint64_t Add(Watched watched);
  void Remove(uint64_t id);
  void Run();

  const int exitStatus_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, Watched> watched_;
  uint64_t nextId_ = 0;
  bool stopping_ = false;
  // Started by the first watch: a run that watches nothing has no thread.
  std::thread thread_;
};

}  // namespace fmhost
