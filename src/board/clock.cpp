/*
 * Gives Clock its defaults: real steady time, and a wait that hands the whole bound to the
 * caller's blocking function in one go.
 */
#include "board/clock.h"

#include <thread>

namespace pinwright {
namespace {

class RealClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

// Only differences between two calls mean anything; the epoch is steady_clock's own.
std::chrono::milliseconds Clock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

bool Clock::WaitFor(std::chrono::milliseconds bound,
                    const std::function<bool(std::chrono::milliseconds)>& wait) {
  return wait(bound);
}

// Function-local static, so it is built on first use and shared by every caller.
Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace pinwright
