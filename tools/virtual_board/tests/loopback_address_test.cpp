// The loopback addresses a test listens on: its own, or a fallback that no
// test of the same run prefers.
#include "loopback_address.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pinwright::vboard::testing {
namespace {

TEST(LoopbackAddress, FallbacksKeepTheTestsGroupsAndStepTheSecond) {
  const struct {
    int n;
    const char* address;
  } rows[] = {{0, "127.0.3.20"}, {1, "127.1.3.20"}, {2, "127.2.3.20"}, {15, "127.15.3.20"}};
  for (const auto& row : rows) EXPECT_EQ(LoopbackCandidate("127.0.3.20", row.n), row.address);
}

// A preferred address that is not a four-part 127.0.x.y is rejected with invalid_argument, and so
// is a try index below 0 or at kLoopbackTries.
TEST(LoopbackAddress, OnlyA127_0AddressIsPreferredAndTheTriesAreBounded) {
  for (const char* address : {"127.1.3.20", "10.0.3.20", "127.0.3", "localhost"}) {
    EXPECT_THROW(LoopbackCandidate(address, 0), std::invalid_argument) << address;
  }
  EXPECT_THROW(LoopbackCandidate("127.0.3.20", kLoopbackTries), std::invalid_argument);
  EXPECT_THROW(LoopbackCandidate("127.0.3.20", -1), std::invalid_argument);
}

TEST(LoopbackAddress, TheFirstAddressNotTakenIsListenedOn) {
  std::vector<std::string> tried;
  // The callback says whether listening on a candidate worked; it succeeds on its third call, so
  // the tries stop at 127.2.2.9.
  const std::string address = ListenOnFreeLoopback("127.0.2.9", [&](const std::string& candidate) {
    tried.push_back(candidate);
    return tried.size() == 3;
  });
  EXPECT_EQ(address, "127.2.2.9");
  EXPECT_EQ(tried, (std::vector<std::string>{"127.0.2.9", "127.1.2.9", "127.2.2.9"}));
}

TEST(LoopbackAddress, EveryAddressTakenFailsNamingThem) {
  int tries = 0;
  try {
    ListenOnFreeLoopback("127.0.2.9", [&](const std::string&) {
      ++tries;
      return false;
    });
    ADD_FAILURE() << "no address was free";
  } catch (const std::runtime_error& error) {
    // The message names port 5001, the preferred address and the first and last fallbacks, and the
    // call count must equal kLoopbackTries.
    EXPECT_STREQ(error.what(),
                 "port 5001 is taken on 127.0.2.9 and on all its fallbacks, 127.1.2.9 to "
                 "127.15.2.9");
  }
  EXPECT_EQ(tries, kLoopbackTries);
}

}  // namespace
}  // namespace pinwright::vboard::testing
