// Real operating-system endpoints for the transport tests: a pty behind a
// name in a temporary port directory, and a loopback listener on port 5001.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "fakes.h"

namespace pinwright::test {

// A temporary directory that $PINWRIGHT_PORT_DIR names while it lives.
class PortDirectory {
 public:
  PortDirectory();
  ~PortDirectory();
  PortDirectory(const PortDirectory&) = delete;
  PortDirectory& operator=(const PortDirectory&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The board's end of a pty; the plug-in reaches the other end through `link`.
class Pty {
 public:
  explicit Pty(const std::string& link);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Returns once the bytes wait at the plug-in's end.
  void Send(const Bytes& bytes);
  // What has arrived from the plug-in so far.
  Bytes Received();
  // The board stops reading: returns once the pty takes no more bytes from
  // the plug-in's end.
  void StopReading();
  // The board's end closes, as when the board program ends: the line hangs
  // up.
  void HangUp();
  // And reads again: whatever waits for it is taken and dropped.
  void ResumeReading();

 private:
  // Bytes queued at the plug-in's end, unread.
  int Queued() const;

  int board_ = -1;
  int device_ = -1;  // the plug-in's end, kept open to watch its queue
};

// A board's listening socket on port 5001 of `preferred`, a 127.0.X.Y, or of
// its first free fallback when another listener holds it
// (loopback_address.h).
class Listener {
 public:
  explicit Listener(const std::string& preferred, int backlog = 16);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The next connection made to it (already made: the kernel completes it).
  int Accept();
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// A connected socket of the board's side, closed when it goes.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  // Returns once the bytes wait at the plug-in's end.
  void Send(const Bytes& bytes);
  Bytes Receive();
  // In order (FIN).
  void Close();
  // At once (RST), as a board that drops a link it gave up on.
  void Reset();

 private:
  int fd_;
};

// A socket connecting to port 5001 of `address`, without waiting for the
// connection to be made.
int ConnectTo(const std::string& address);

int OpenFileCount();

// Answers what `call` answers. A call that has not come back within `bound`
// fails the test, and `board` reads again so that it does come back.
template <typename Call>
auto EndsWithin(std::chrono::seconds bound, Pty& board, Call call) {
  auto running = std::async(std::launch::async, call);
  if (running.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting for the board after " << bound.count() << " s";
    board.ResumeReading();
  }
  return running.get();
}

}  // namespace pinwright::test
