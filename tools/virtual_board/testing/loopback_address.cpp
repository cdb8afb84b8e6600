/*
 * Builds fallback loopback addresses by replacing the second byte of a 127.0.X.Y address with the
 * try number. It walks them in order, calling a listen callback until one succeeds.
 */
#include "loopback_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <stdexcept>

namespace pinwright::vboard::testing {

std::string LoopbackCandidate(const std::string& preferred, int n) {
  uint8_t bytes[4];
  if (::inet_pton(AF_INET, preferred.c_str(), bytes) != 1 || bytes[0] != 127 || bytes[1] != 0) {
    throw std::invalid_argument("a test's preferred address is a 127.0.X.Y, not " + preferred);
  }
  if (n < 0 || n >= kLoopbackTries) {
    throw std::invalid_argument("no loopback address number " + std::to_string(n));
  }
  bytes[1] = static_cast<uint8_t>(n);
  char text[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, bytes, text, sizeof text);
}

std::string ListenOnFreeLoopback(const std::string& preferred,
                                 const std::function<bool(const std::string&)>& listen) {
  for (int n = 0; n < kLoopbackTries; ++n) {
    const std::string address = LoopbackCandidate(preferred, n);
    if (listen(address)) return address;
  }
  // Every try failed; the message names the preferred address and the first and last fallbacks.
  throw std::runtime_error("port 5001 is taken on " + preferred + " and on all its fallbacks, " +
                           LoopbackCandidate(preferred, 1) + " to " +
                           LoopbackCandidate(preferred, kLoopbackTries - 1));
}

}  // namespace pinwright::vboard::testing
