#include "accept_queue.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace pinwright::vboard {
namespace {

using Clock = std::chrono::steady_clock;

// On loopback a filler's handshake is done inside its connect() call; the
// limit is for a machine so busy that the kernel finishes it a little later.
constexpr std::chrono::milliseconds kQueueingLimit{1000};
constexpr std::chrono::milliseconds kQueueingCheck{1};
// More than any backlog the board listens with: a queue that does not fill
// by then never will.
constexpr size_t kMaxFillers = 16;

[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

struct QueueLength {
  uint32_t queued = 0;
  uint32_t backlog = 0;
  // Linux queues one connection more than the backlog before it drops SYNs.
  bool full() const { return queued > backlog; }
};

QueueLength LengthOf(int listener) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) Fail(errno, "TCP_INFO");
  // For a listener, Linux reports its accept queue in these two fields.
  return {info.tcpi_unacked, info.tcpi_sacked};
}

// The next connection in the queue and its peer, or an invalid fd once the
// queue is empty.
UniqueFd Accept(int listener, sockaddr_in& peer) {
  for (;;) {
    socklen_t size = sizeof peer;
    UniqueFd connection(::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size,
                                  SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (connection.valid() || (errno != EINTR && errno != ECONNABORTED)) return connection;
  }
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

BlockedAcceptQueue::BlockedAcceptQueue(int listener) : listener_(listener) {
  // Connections the board has not taken yet go down with it.
  sockaddr_in peer{};
  while (Accept(listener_, peer).valid()) {
  }
  try {
    Fill();
  } catch (...) {
    Release();
    throw;
  }
}

void BlockedAcceptQueue::Fill() {
  sockaddr_in port{};
  socklen_t size = sizeof port;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&port), &size) != 0) {
    Fail(errno, "getsockname");
  }
  QueueLength length = LengthOf(listener_);
  while (!length.full()) {
    if (fillers_.size() == kMaxFillers) Fail(EAGAIN, "the accept queue does not fill");
    UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!filler.valid()) Fail(errno, "socket");
    if (::connect(filler.get(), reinterpret_cast<const sockaddr*>(&port), sizeof port) != 0 &&
        errno != EINPROGRESS) {
      Fail(errno, "connect to the board's own port");
    }
    sockaddr_in address{};
    size = sizeof address;
    if (::getsockname(filler.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      Fail(errno, "getsockname");
    }
    fillers_.push_back(std::move(filler));
    fillerAddresses_.push_back(address);

    const uint32_t before = length.queued;
    const auto deadline = Clock::now() + kQueueingLimit;
    while ((length = LengthOf(listener_)).queued == before) {
      if (Clock::now() >= deadline) Fail(ETIMEDOUT, "the board's own connection was not queued");
      std::this_thread::sleep_for(kQueueingCheck);
    }
  }
}

std::vector<UniqueFd> BlockedAcceptQueue::Release() {
  // Only a filler that got through has a connection in the queue.
  size_t queued = static_cast<size_t>(
      std::count_if(fillers_.begin(), fillers_.end(), [](const UniqueFd& filler) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        return ::getpeername(filler.get(), reinterpret_cast<sockaddr*>(&peer), &size) == 0;
      }));
  // The fillers close first, so that their side, not the port's, waits out
  // TIME_WAIT.
  fillers_.clear();
  std::vector<UniqueFd> clients;
  // A client's SYN may land as soon as the first place frees: its connection
  // is told from the fillers' by its address, and kept.
  while (queued > 0) {
    sockaddr_in peer{};
    UniqueFd connection = Accept(listener_, peer);
    if (!connection.valid()) break;
    const bool filler =
        std::any_of(fillerAddresses_.begin(), fillerAddresses_.end(),
                    [&peer](const sockaddr_in& address) { return SameAddress(address, peer); });
    if (filler) {
      --queued;
    } else {
      clients.push_back(std::move(connection));
    }
  }
  fillerAddresses_.clear();
  return clients;
}

}  // namespace pinwright::vboard
