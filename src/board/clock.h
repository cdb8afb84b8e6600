// Every wait of the board link goes through a Clock, so tests can run the
// protocol's long time-outs in virtual time.
#pragma once

#include <chrono>

namespace pinwright {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Sleeps for real; the clock the plug-in uses.
Clock& SystemClock();

}  // namespace pinwright
