// A call of an end-to-end test that hangs ends the test run within tens of
// seconds, naming the test and the call, rather than leaving it to CTest's
// time-out, which names nothing and comes minutes later.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "hang_watchdog.h"

namespace pinwright::testing {

// Far above the longest wait of any call (a connect's 10 s bound), far below
// CTest's time-out.
inline constexpr std::chrono::seconds kCallBound{30};

// Watches one call, `call` as it would be written, while it lives: when it
// still lives after kCallBound, the run ends with a message on standard error.
class BoundedCall {
 public:
  explicit BoundedCall(const std::string& call);

 private:
  fmhost::HangWatchdog::Watch watch_;
};

// `Name( "a" ; "b" )`, as a calculation would call it.
std::string Written(const std::string& function, const std::vector<std::string>& parameters);

}  // namespace pinwright::testing
