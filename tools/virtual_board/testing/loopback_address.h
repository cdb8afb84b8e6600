// Loopback addresses for the tests' listeners on port 5001, the protocol's
// port. Two runs of the suite on one machine (two clones testing at once)
// would otherwise meet on the same address.
//
// Each test prefers an address of its own, 127.0.X.Y, which no other test of
// the run uses (ctest runs the tests side by side). When another run holds it,
// the test moves on to 127.1.X.Y, then 127.2.X.Y, and so on: the second group
// is kept for these fallbacks. No test prefers, or counts on nothing
// listening at, an address outside 127.0.*, so a fallback never lands on the
// address of another test of the same run; keeping X.Y, runs that fall back
// from the same test share one sequence, each taking the first step the others
// left free. tests/e2e/run_scenario.sh steps the same way.
//
// A board that reboots leaves its address free for a moment; a run that
// starts the same test just then takes it, and the rebooted board cannot
// come back. Only a test that reboots a TCP board while another run starts
// that same test meets this.
#pragma once

#include <functional>
#include <string>

namespace pinwright::vboard::testing {

// How many addresses a listener tries, its preferred one and the fallbacks:
// as many runs of the suite can test at once.
inline constexpr int kLoopbackTries = 16;

// The `n`th address to try for `preferred`, a 127.0.X.Y (0: `preferred`
// itself, then 127.n.X.Y). Throws std::invalid_argument for any other
// address, or an `n` past the tries.
std::string LoopbackCandidate(const std::string& preferred, int n);

// Calls `listen` with `preferred`, then with each fallback, until it answers
// true; false means that another listener holds the address. Returns the
// address it listens on. Throws std::runtime_error, naming the addresses,
// when every try found its address taken.
std::string ListenOnFreeLoopback(const std::string& preferred,
                                 const std::function<bool(const std::string&)>& listen);

}  // namespace pinwright::vboard::testing
