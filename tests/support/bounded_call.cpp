/*
 * Gives each call of an end-to-end test a time bound: a BoundedCall holds one Watch on a single
 * watchdog shared by the whole test process, with a message naming the running test and the call.
 */
#include "bounded_call.h"

#include <gtest/gtest.h>

namespace pinwright::testing {
namespace {

fmhost::HangWatchdog& Watchdog() {
  // Built on first use; a hang ends the test process with status 1.
  static fmhost::HangWatchdog watchdog(1);
  return watchdog;
}

std::string CurrentTest() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test == nullptr ? "(between tests)"
                         : std::string(test->test_suite_name()) + "." + test->name();
}

}  // namespace

BoundedCall::BoundedCall(const std::string& call)
    : watch_(Watchdog(),
             CurrentTest() + ": " + call + " has not returned after " +
                 std::to_string(kCallBound.count()) + " s: it hangs, and the test run ends",
             kCallBound) {}

std::string Written(const std::string& function, const std::vector<std::string>& parameters) {
  std::string written = function + "(";
  for (size_t i = 0; i < parameters.size(); ++i) {
    // For Written("F", {"a", "b"}) this gives F( "a" ; "b" ); with no parameters it gives F().
    written += (i == 0 ? " \"" : " ; \"") + parameters[i] + "\"";
  }
  return written + (parameters.empty() ? ")" : " )");
}

}  // namespace pinwright::testing
