// Every wait of the board link goes through a Clock, so tests can run the
// protocol's long time-outs in virtual time.
#pragma once

#include <chrono>
#include <functional>

namespace pinwright {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // Time since an arbitrary start, for bounds on the time that has passed.
  // Real steady time unless the clock keeps a time of its own.
  virtual std::chrono::milliseconds Now();

  // Waits at most `bound` for an event that the operating system signals:
  // `wait(timeout)` blocks for at most `timeout` and answers true once the
  // event has come (or the wait failed). Answers what `wait` answered last.
  // A real clock lets it block for the whole bound; a clock with a time of
  // its own lets the bound pass in that time instead.
  virtual bool WaitFor(std::chrono::milliseconds bound,
                       const std::function<bool(std::chrono::milliseconds)>& wait);
};

// Sleeps for real; the clock the plug-in uses.
Clock& SystemClock();

}  // namespace pinwright
