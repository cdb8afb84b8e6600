// A TCP port that stays bound but takes no connection, as when the board has
// dropped off the network: a client's connect() must time out, not be
// refused. Closing the listener would have the kernel refuse (RST), so the
// listener's accept queue is kept full of the board's own connections, which
// it never accepts; Linux drops the SYNs that find the queue full, and the
// client retries them as it would for a board out of reach.
#pragma once

#include <netinet/in.h>

#include <vector>

#include "unique_fd.h"

namespace pinwright::vboard {

class BlockedAcceptQueue {
 public:
  // Drops the connections waiting on `listener`, then fills its queue; throws
  // std::system_error when it cannot. `listener` must outlive this object.
  explicit BlockedAcceptQueue(int listener);
  ~BlockedAcceptQueue() { Release(); }
  BlockedAcceptQueue(const BlockedAcceptQueue&) = delete;
  BlockedAcceptQueue& operator=(const BlockedAcceptQueue&) = delete;

  // Takes the board's own connections out of the queue, so that the next SYN
  // (a retry of one dropped too) is taken. Returns, oldest first, connections
  // that came in from elsewhere meanwhile: they are clients.
  std::vector<UniqueFd> Release();

 private:
  void Fill();

  int listener_;
  std::vector<UniqueFd> fillers_;
  std::vector<sockaddr_in> fillerAddresses_;
};

}  // namespace pinwright::vboard
